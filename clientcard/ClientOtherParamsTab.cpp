/*
 * Shows a client's additional parameters as rows of one category in the card's info grid, and runs
 * the toolbar commands that add, edit and delete the parameter types behind them. Each row carries
 * its stored text and a touched mark; Values uses them to choose between the stored text and the
 * edited one, and a successful save resets both. The commands offer to save pending card edits
 * first, because deleting or editing a type rebuilds the rows from the database. The card loads
 * and saves the parameters through two hooks.
 */
#include "ClientOtherParamsTab.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include "TToolBar.h"
#include <QToolButton>

#include "CardToolButton.h"
#include "ClientCardHost.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Guarded.h"
#include "ParamRows.h"
#include "Seams.h"
#include "TOtherParamForm.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"
#include "HelpKey.h"

namespace {

const QString kSaveRowsQuestion = QStringLiteral("Сохранить текущие изменения доп. параметров?");

// What a parameter row keeps besides its value.
using ParamRows::kStoredText;
using ParamRows::kTouched;

}  // namespace

TClientOtherParams::TClientOtherParams(TclientEditorForm* card, TSession& session) : QObject(card), m_card(card), m_session(session) {
  setObjectName(QStringLiteral("otherParams"));
  RunDialog = [](TOtherParamForm& form) { return form.exec() == QDialog::Accepted; };
  TToolBar* bar = card->infoToolbar;
  btnAddOtherType = AddToolButton(bar, "btnAddOtherType", QStringLiteral("Добавить параметр"));
  btnDeleteOtherType = AddToolButton(bar, "btnDeleteOtherType", QStringLiteral("Удалить параметр"));
  editOtherBtn = AddToolButton(bar, "editOtherBtn", QStringLiteral("Редактировать параметр"));
  Othermenu = new QMenu(btnDeleteOtherType);
  Othermenu->setObjectName(QStringLiteral("Othermenu"));
  otherEditMenu = new QMenu(editOtherBtn);
  otherEditMenu->setObjectName(QStringLiteral("otherEditMenu"));
  btnDeleteOtherType->setMenu(Othermenu);
  // The button opens its menu at once, so it has no click handler; the choice arrives through the
  // menu's items, which are built in aboutToShow.
  btnDeleteOtherType->setPopupMode(QToolButton::InstantPopup);
  editOtherBtn->setMenu(otherEditMenu);
  editOtherBtn->setPopupMode(QToolButton::InstantPopup);
  connect(btnAddOtherType, &QToolButton::clicked, this, [this] { Guarded([this] { btnAddOtherTypeClick(); }); });
  connect(Othermenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { OthermenuPopup(); }); });
  connect(otherEditMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { otherEditMenuPopup(); }); });
  // The grid also holds the card's other rows, hence the category test. The mark makes Values read
  // the editor instead of the stored text.
  connect(card->infoVerticalGrid, &TPropertyGrid::changed, this, [this](TPropertyRow* row) {
    if (row->Category() == m_card->otherCategory) row->setProperty(kTouched, true);
  });

  card->Hooks.LoadOtherParams = [this] { LoadOtherParams(); };
  card->Hooks.SaveOtherParams = [this] { SaveOtherParams(); };
}

// Made on first use, with the card's window as parent, and then reused. It keeps the previous
// input, so callers Reset it before showing it.
TOtherParamForm& TClientOtherParams::dialog() {
  if (!m_paramForm) m_paramForm = new TOtherParamForm(m_card->window());
  return *m_paramForm;
}

void TClientOtherParams::LoadOtherParams() {
  // Read before the category is cleared: if the query throws, the rows on screen stay.
  const QVector<OtherParams::TParamRow> rows = OtherParams::ClientRows(m_card->Db(), m_card->Tag);
  m_card->infoVerticalGrid->ClearCategory(m_card->otherCategory);
  for (const OtherParams::TParamRow& row : rows) AddParamRow(row);
}

TPropertyRow* TClientOtherParams::AddParamRow(const OtherParams::TParamRow& param) {
  TPropertyRow* row = ParamRows::AddRow(m_card->infoVerticalGrid, m_card->otherCategory, m_card->Db(), param);
  // Values are kept only for users with the list right: nobody else types in vain.
  row->SetReadOnly(!OtherParams::MayStoreValues(m_session));
  return row;
}

// Gives one value per row in RowsOf order; SaveOtherParams relies on that to match values[i] with
// rows[i]. An untouched date row stored as "soon" gives "soon" back, while a touched one gives the
// DateText of its current date.
QVector<OtherParams::TParamValue> TClientOtherParams::Values() const {
  QVector<OtherParams::TParamValue> out;
  for (TPropertyRow* row : m_card->infoVerticalGrid->RowsOf(m_card->otherCategory)) {
    OtherParams::TParamValue v;
    v.TypeId = row->property("Tag").toInt();
    // The hint holds the collection number as text; text that is not a number gives 0.
    v.Collection = row->Hint.toLongLong();
    v.Caption = row->Caption();
    if (!row->property(kTouched).toBool()) {
      // A row the user left alone keeps its stored text, even one that does
      // not read as a date or a number.
      v.Text = row->property(kStoredText).toString();
    } else if (row->Kind() == TEditorKind::Date) {
      v.Text = OtherParams::DateText(row->Value().toDate());
    } else if (row->Kind() == TEditorKind::Money) {
      v.Text = row->Value().isValid() ? OtherParams::NumberText(row->Value().toDouble()) : QString();
    } else {
      v.Text = row->Text();
    }
    out << v;
  }
  return out;
}

void TClientOtherParams::SaveOtherParams() {
  // Ends the open edit first, so its text and its touched mark are in place when Values runs.
  m_card->infoVerticalGrid->CommitEdit();
  const QVector<OtherParams::TParamValue> values = Values();
  const QVector<TPropertyRow*> rows = m_card->infoVerticalGrid->RowsOf(m_card->otherCategory);
  if (!OtherParams::SaveClientValues(m_card->Db(), m_session, m_card->Tag, values)) {
    // Nothing was stored: a changed value is not dropped without a word, and
    // the rows keep what was typed.
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i]->property(kTouched).toBool() && values[i].Text != rows[i]->property(kStoredText).toString()) {
        // One warning is enough, however many rows changed. A row typed over and then put back to
        // its stored text is touched but equal, and does not cause it.
        TUtility::Warning(kNoRightsText);
        break;
      }
    return;
  }
  // The rows now hold what is stored.
  for (int i = 0; i < rows.size(); ++i) {
    // The baseline is the text after FixQuotes, not as typed, so later comparisons are made
    // against that form.
    rows[i]->setProperty(kStoredText, ClientMainInfo::FixQuotes(values[i].Text));
    // From here the next save passes the stored text on again, until the user edits the row.
    rows[i]->setProperty(kTouched, false);
  }
}

// Returns whether the command may go on. Answer 0 stops it, a positive answer saves the card's
// info first, and a negative one goes on without saving. With no pending changes nothing is asked.
bool TClientOtherParams::askSaveRows() {
  if (!m_card->InfoChanged) return true;
  const int answer = TUtility::AskYesNoCancel(kSaveRowsQuestion);
  if (answer == 0) return false;
  if (answer > 0) m_card->saveInfoButtonClick();
  return true;
}

// Shows the refusal itself, so callers only return on false.
bool TClientOtherParams::mayManage() {
  if (OtherParams::MayManageTypes(m_session, OtherParams::kClientTip)) return true;
  TUtility::Warning(kNoRightsText);
  return false;
}

// Called after a type was added or deleted. The type change is already stored by then, so any
// failure of the list reload is swallowed and the date stamp below still runs.
void TClientOtherParams::typesChanged() {
  if (const auto& reload = m_card->Host().ReloadClientListCurrentMode) {
    try {
      reload();
    } catch (...) {
      // The list shows the new columns the next time it is read.
    }
  }
  m_card->StampUpdateDate(Seams::Now());
}

void TClientOtherParams::btnAddOtherTypeClick() {
  // Rights come first, so a user who may not add types is not asked about saving.
  if (!mayManage() || !askSaveRows()) return;
  TOtherParamForm& form = dialog();
  // Reset stands outside the loop: after an empty name the dialog opens again with the other
  // choices kept. A name of spaces alone counts as empty.
  form.Reset();
  for (;;) {
    if (!RunDialog(form)) return;
    if (!form.paramName->text().trimmed().isEmpty()) break;
    TUtility::Info(QStringLiteral("Название параметра не может быть пустым"));
  }
  const int id = OtherParams::AddType(m_card->Db(), m_session, OtherParams::kClientTip, form.paramName->text(),
                         form.isColl->isChecked(), OtherParams::ValueTypeOf(form.isDate->isChecked(), form.isFloat->isChecked()));
  // An id of 0 means no type was added, so neither the rows nor the list are touched.
  if (id == 0) return;
  // The rows shown keep what the user typed; the new one comes last.
  if (const std::optional<OtherParams::TParamType> type = OtherParams::Type(m_card->Db(), id)) AddParamRow({*type, QString()});
  typesChanged();
}

// Shared by the delete and edit menus, which differ in the empty text and in the method called
// with the chosen type's id. It runs at each opening, so the items follow the types in the
// database at that moment.
void TClientOtherParams::BuildParamTypeMenu(QMenu* menu, const QString& emptyText,
                                            void (TClientOtherParams::*action)(int)) {
  const QVector<OtherParams::TParamType> types = OtherParams::Types(m_card->Db(), OtherParams::kClientTip);
  menu->clear();
  if (types.isEmpty()) {
    // A disabled item tells the user why there is nothing to choose.
    menu->addAction(emptyText)->setEnabled(false);
    return;
  }
  for (const OtherParams::TParamType& type : types) {
    QAction* item = menu->addAction(type.TypeName);
    item->setData(type.Id);
    HelpKey::Set(item, QString::number(type.Collection));
    // Copied for the handler, which runs long after the loop's type is gone.
    const int id = type.Id;
    connect(item, &QAction::triggered, this, [this, action, id] { Guarded([&] { (this->*action)(id); }); });
  }
}

void TClientOtherParams::OthermenuPopup() {
  // Asked before the items are built, because choosing one later reloads the rows and would drop
  // unsaved values.
  if (!askSaveRows()) return;
  BuildParamTypeMenu(Othermenu, QStringLiteral("Нет параметров для удаления"),
                     &TClientOtherParams::btnDeleteOtherTypeClick);
}

void TClientOtherParams::otherEditMenuPopup() {
  if (!askSaveRows()) return;
  BuildParamTypeMenu(otherEditMenu, QStringLiteral("Нет параметров для редактирования"),
                     &TClientOtherParams::editOtherBtnClick);
}

// Relies on the menu having offered to save already, and asks only for the deletion itself.
void TClientOtherParams::btnDeleteOtherTypeClick(int typeId) {
  if (!mayManage()) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранный параметр?"))) return;
  if (!OtherParams::DeleteType(m_card->Db(), m_session, typeId)) return;
  // Rebuilds the rows so that those of the deleted type disappear.
  LoadOtherParams();
  typesChanged();
}

void TClientOtherParams::editOtherBtnClick(int typeId) {
  if (!mayManage()) return;
  // Read again by id, since the type may have gone after the menu was filled; then nothing
  // happens.
  const std::optional<OtherParams::TParamType> type = OtherParams::Type(m_card->Db(), typeId);
  if (!type) return;
  TOtherParamForm& form = dialog();
  form.Reset();
  form.paramName->setText(type->TypeName);
  form.isColl->setChecked(type->IsCollection);
  // A type that is neither date nor float leaves both boxes clear, and ValueTypeOf turns the boxes
  // back into a value type on saving.
  form.isDate->setChecked(type->ValueType == OtherParams::kDate);
  form.isFloat->setChecked(type->ValueType == OtherParams::kFloat);
  if (!RunDialog(form)) return;
  if (!OtherParams::EditType(m_card->Db(), m_session, typeId, form.paramName->text(), form.isColl->isChecked(),
                OtherParams::ValueTypeOf(form.isDate->isChecked(), form.isFloat->isChecked())))
    return;
  // A new name or value type changes a row's caption or editor, so the rows are built again.
  LoadOtherParams();
}
