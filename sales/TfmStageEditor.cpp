/*
 * Edits one stage of a sale in a modal dialog. The caller sets SaleId and StageId before showing
 * it, because showEvent applies the role rights once and then has FormShow fill the fields from
 * the database. The stage names are read only when the user is about to open the drop-down list:
 * eventFilter notices the mouse press or key and calls InitPopup. OK stores the stage through
 * SaleExtras and closes only on success, leaving the new StageId and Saved for the caller.
 */
#include "TfmStageEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ApplyRights.h"
#include "Collections.h"
#include "Errors.h"
#include "TConnection.h"
#include "SaleExtras.h"
#include "TDateEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "HelpKey.h"

TfmStageEditor::TfmStageEditor(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmStageEditor"));
  setWindowTitle(QStringLiteral("Этапы"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  spNumber = new QSpinBox(this);
  spNumber->setObjectName(QStringLiteral("spNumber"));
  spNumber->setRange(0, 999999999);
  cbDate = new TDateEdit(this);
  cbDate->setObjectName(QStringLiteral("cbDate"));
  cbStage = new QComboBox(this);
  cbStage->setObjectName(QStringLiteral("cbStage"));
  cbStage->setEditable(true);
  // A name typed by hand is kept as the text of the box but is not added to its list.
  cbStage->setInsertPolicy(QComboBox::NoInsert);
  // The help key doubles as the id of the value list: InitPopup reads it back and passes it to
  // Collections::Values.
  HelpKey::Set(cbStage, QStringLiteral("19"));
  mmNote = new QPlainTextEdit(this);
  mmNote->setObjectName(QStringLiteral("mmNote"));
  mmNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  form->addRow(QStringLiteral("Номер:"), spNumber);
  form->addRow(QStringLiteral("Дата:"), cbDate);
  form->addRow(QStringLiteral("Этап:"), cbStage);
  form->addRow(QStringLiteral("Комментарий:"), mmNote);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOk, btnCancel}) {
    // With auto-default off and no default button set, Enter in a field neither saves nor closes
    // the dialog.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &TfmStageEditor::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmStageEditor::btnCancelClick);
  // The stage list is read before it drops down, by the mouse or the keyboard.
  cbStage->installEventFilter(this);
  // In an editable box a press on the arrow reaches the box and a press on the text reaches its
  // line edit, so both need the filter. The line edit exists only after setEditable(true).
  cbStage->lineEdit()->installEventFilter(this);
}

TfmStageEditor::~TfmStageEditor() {
}

void TfmStageEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_rightsApplied) {
    RoleRights::Apply(this, QStringLiteral("stageEditor"), m_session);
    m_rightsApplied = true;
  }
  FormShow();
}

// Fills the fields anew on each show, so the same dialog can serve one stage after another. A
// stage that does not exist gets the next free number proposed and empty fields.
void TfmStageEditor::FormShow() {
  const SaleExtras::TStage stage = SaleExtras::LoadStage(*m_db, StageId);
  cbStage->clear();
  if (!stage.Exists) {
    spNumber->setValue(NextStageNumber());
    cbDate->clearValue();
    mmNote->clear();
    cbStage->setEditText(QString());
  } else {
    spNumber->setValue(stage.Number);
    cbDate->setValue(stage.Date);
    mmNote->setPlainText(stage.Note);
    cbStage->setEditText(stage.StageName);
  }
  // Reset here so that a result from an earlier showing cannot be taken for this one.
  Saved = false;
}

int TfmStageEditor::NextStageNumber() { return SaleExtras::NextStageNumber(*m_db, SaleId); }

// Reads the stage names again while keeping what the user typed. Signals are blocked so that
// emptying and refilling the box does not look like a choice made by the user.
void TfmStageEditor::InitPopup() {
  const QString typed = cbStage->currentText();
  bool ok = false;
  const qint64 list = HelpKey::Of(cbStage).toLongLong(&ok);
  cbStage->blockSignals(true);
  cbStage->clear();
  // A help key that is no number gives list 0.
  for (const auto& item : Collections::Values(*m_db, ok ? list : 0)) cbStage->addItem(item.Name);
  // Has to follow the filling: clear() wipes the text, and the first item added to an empty box
  // becomes the current one.
  cbStage->setEditText(typed);
  cbStage->blockSignals(false);
}

// Stores the stage. A guest's click does nothing. There are two kinds of failure, a thrown
// TAppError and a result that was not saved and brings its own text; after either one the dialog
// stays open with the input.
void TfmStageEditor::btnOkClick() {
  const TSession& session = m_session;
  if (session.IsGuest()) return;
  setFocus();  // a value still being typed is taken
  // A spin box may still hold typed text that it has not turned into its value; this makes value()
  // current.
  spNumber->interpretText();
  SaleExtras::TStageResult r;
  try {
    r = SaleExtras::SaveStage(*m_db, session, StageId, SaleId, spNumber->value(), cbDate->text(),
                              cbStage->currentText(), mmNote->toPlainText());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить этап: ") + e.Message);
    return;
  }
  if (!r.Saved) {
    TPrompter::Instance().Warning(r.Error);
    return;
  }
  // For a new stage this is where the caller gets its id.
  StageId = r.StageId;
  Saved = true;
  accept();
}

void TfmStageEditor::btnCancelClick() {
  Saved = false;
  reject();
}

// Refreshes the stage list just before the box opens it. The event is passed on and not consumed,
// so the box still opens, now with fresh names. The watched object is not tested, since the
// constructor installs the filter only on the box and its line edit.
bool TfmStageEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    InitPopup();
  } else if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // F4 and Alt+Down are the keys that open a combo box; a plain Down or a letter does not cause
    // a database read.
    if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)))
      InitPopup();
  }
  return QDialog::eventFilter(watched, event);
}
