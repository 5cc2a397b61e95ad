/*
 * Adds the save and cancel buttons above the card's note and stores the note through ClientNote.
 * The memo and the NoteChanged flag belong to the card: a save reads the first and clears the
 * second, while cancel leaves the reloading to the card's LoadNote. The button and the card's
 * SaveNote hook share saveNoteClick.
 */
#include "TClientNoteTab.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include "TToolBar.h"
#include <QToolButton>

#include "CardToolButton.h"
#include "ClientCardTabs.h"
#include "ClientNote.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

TClientNoteTab::TClientNoteTab(TclientEditorForm* card, TSession& session) : QObject(card), m_card(card), m_session(session) {
  setObjectName(QStringLiteral("noteTab"));
  QWidget* page = card->Page(ClientCardTabs::kNote);
  RzToolbar5 = new TToolBar(page);
  RzToolbar5->setObjectName(QStringLiteral("RzToolbar5"));
  btnSaveNote = AddToolButton(RzToolbar5, "btnSaveNote", QStringLiteral("Сохранить изменения "));
  btnLoadNote = AddToolButton(RzToolbar5, "btnLoadNote", QStringLiteral("Отменить "));
  // The cast is unchecked, so the note page must have a box layout; index 0 puts the bar on top.
  static_cast<QBoxLayout*>(page->layout())->insertWidget(0, RzToolbar5);
  connect(btnSaveNote, &QToolButton::clicked, this, [this] { saveNoteClick(); });
  connect(btnLoadNote, &QToolButton::clicked, this, &TClientNoteTab::btnLoadNote_Click);
  card->Hooks.SaveNote = [this] { saveNoteClick(); };
}

TClientNoteTab* TClientNoteTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientNoteTab*>(QStringLiteral("noteTab")) : nullptr;
}

bool TClientNoteTab::saveNoteClick() {
  // Not const, because the text is compared with the memo again after Save has had it.
  QString text = m_card->noteMemo->toPlainText();
  try {
    const ClientNote::TSaveResult result = ClientNote::Save(m_card->Db(), m_session, m_card->Tag, text);
    if (result == ClientNote::TSaveResult::NoClient) {
      TUtility::Warning(ClientNote::kSaveClientFirstText);
      return false;
    }
    if (result == ClientNote::TSaveResult::Refused) {
      TUtility::Warning(kNoRightsText);
      return false;
    }
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return false;
  }
  // The memo shows the stored form of the text.
  if (m_card->noteMemo->toPlainText() != text) m_card->noteMemo->setPlainText(text);
  // Cleared after setPlainText, whose textChanged signal could otherwise leave the flag set. The
  // failure paths return earlier and keep it.
  m_card->NoteChanged = false;
  return true;
}

void TClientNoteTab::btnLoadNote_Click() {
  m_card->setFocus();
  m_card->LoadNote();
}
