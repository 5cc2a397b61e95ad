/*
 * Puts edit, save and help buttons on a letter editor's toolbar and ties the editor to the file in
 * FileName. LoadFile shows the letter locked, BtnEditRecordClick unlocks it, and BtnSaveClick
 * writes it back. FileName is read at each load and save, so it must be set before either.
 */
#include "TbaseHtmlEdotor.h"

#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>

#include "THtmlLetterEditor.h"
#include "HelpKey.h"
#include "TToolBar.h"

TbaseHtmlEdotor::TbaseHtmlEdotor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("baseHtmlEdotor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Letter = new THtmlLetterEditor(this);
  layout->addWidget(Letter);
  int at = 0;  // the two commands come first on the bar
  const auto tool = [&](const char* name, const QString& text) {
    auto* b = new QToolButton(Letter->ToolBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    // The counter is shared by both calls, so BtnEditRecord goes to position 0 and BtnSave to 1,
    // ahead of the editor's own buttons.
    Letter->ToolBar->insertWidget(at++, b);
    return b;
  };
  BtnEditRecord = tool("BtnEditRecord", QStringLiteral("Редактировать"));
  BtnEditRecord->setEnabled(false);
  BtnSave = tool("BtnSave", QStringLiteral("Save"));
  BtnSave->hide();
  RzToolButton17 = new QToolButton(Letter->ToolBar);
  RzToolButton17->setObjectName(QStringLiteral("RzToolButton17"));
  RzToolButton17->setText(QStringLiteral("?"));
  HelpKey::Set(RzToolButton17, QStringLiteral("HtmlEditor"));
  Letter->ToolBar->addWidget(RzToolButton17);
  connect(BtnEditRecord, &QToolButton::clicked, this, [this] { BtnEditRecordClick(); });
  connect(BtnSave, &QToolButton::clicked, this, [this] { BtnSaveClick(); });
  connect(RzToolButton17, &QToolButton::clicked, this, [this] {
    // The handler is tested at the click, so it may be assigned after construction; until then the
    // button does nothing.
    if (ShowButtonHelp) ShowButtonHelp(HelpKey::Of(RzToolButton17));
  });
}

// Tells whether the letter is marked as modified, not whether it can be typed in: unlocking it
// does not by itself set this mark here.
bool TbaseHtmlEdotor::Editing() const { return Letter->IsModified(); }

void TbaseHtmlEdotor::SetEditing(bool editing) { Letter->SetModified(editing); }

void TbaseHtmlEdotor::SetToolbarEnabled(bool enabled) { Letter->SetToolbarEnabled(enabled); }

void TbaseHtmlEdotor::LoadFile() {
  Letter->LoadFile(FileName);
  // Loading locks the text and the toolbar together, so a letter opened after an edited one starts
  // locked again.
  Letter->SetEditable(false);
  SetToolbarEnabled(false);
}

void TbaseHtmlEdotor::BtnEditRecordClick() {
  Letter->SetEditable(true);
  SetToolbarEnabled(true);
  Letter->Editor->setFocus();
}

void TbaseHtmlEdotor::BtnSaveClick() {
  Letter->SaveFile(FileName);
  SetToolbarEnabled(false);
}

QString TbaseHtmlEdotor::BodyHtml() const { return Letter->BodyHtml(); }
