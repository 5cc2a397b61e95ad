// Extra parameters of a sale on the sale editor's page "Доп. параметры": one
// editor row per parameter the users defined for sales, their save, and the
// commands that add, delete and rename parameters.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientMainInfo.h"
#include "CardToolButton.h"
#include "Guarded.h"
#include "ClientRegistry.h"
#include "Collections.h"
#include "TWindowHost.h"
#include "Errors.h"
#include "OtherParams.h"
#include "ParamRows.h"
#include "RoleRights.h"
#include "TConnection.h"
#include "TOtherParamForm.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TfmSaleEditor.h"
#include "TSaleParamsPage.h"
#include "HelpKey.h"

namespace {

// Builds the page's widgets, fills a property grid with the sale's parameter values and writes
// them back through OtherParams. LoadSaleParams clears ParamsChanged, an edit in the grid sets it,
// and SaveSaleParams clears it again unless a value was refused. Each row also carries its own
// kTouched flag and kStoredText, which the save uses to tell a typed value from an untouched one.
// Adding a parameter and opening the delete or edit menu first settle pending edits through
// askSaveParams, because deleting or renaming ends in a reload that drops whatever was typed.
const QString kUnsavedQuestion = QStringLiteral(
    "При редактировании доп. параметра текущие изменения доп. параметров пропадут. Сохранить изменения?");

const QString kSaveFailed = QStringLiteral("Не удалось сохранить: ");
using ParamRows::kStoredText;
using ParamRows::kTouched;

}  // namespace

// The page widget is the Qt parent, so this object is deleted together with it. The editor, the
// connection and the session are only referred to and must outlive it.
TSaleParamsPage::TSaleParamsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  auto* col = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Дополнительные параметры."), page);
  title->setObjectName(QStringLiteral("cxLabel5"));
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);

  infoToolbar = new QWidget(page);
  infoToolbar->setObjectName(QStringLiteral("infoToolbar"));
  auto* bar = new QHBoxLayout(infoToolbar);
  bar->setContentsMargins(0, 0, 0, 0);
  saveInfoButton = MakeToolButton(infoToolbar, "saveInfoButton", QStringLiteral("Сохранить"));
  resetInfoButton = MakeToolButton(infoToolbar, "resetInfoButton", QStringLiteral("Отменить "));
  resetInfoButton->hide();
  btnAddOtherType = MakeToolButton(infoToolbar, "btnAddOtherType", QStringLiteral("Добавить"));
  btnDeleteOtherType = MakeToolButton(infoToolbar, "btnDeleteOtherType", QStringLiteral("Удалить"));
  editOtherBtn = MakeToolButton(infoToolbar, "editOtherBtn", QStringLiteral("Редактировать"));
  Othermenu = new QMenu(btnDeleteOtherType);
  Othermenu->setObjectName(QStringLiteral("Othermenu"));
  otherEditMenu = new QMenu(editOtherBtn);
  otherEditMenu->setObjectName(QStringLiteral("otherEditMenu"));
  // The faces start nothing themselves: parameters are chosen in the lists.
  btnDeleteOtherType->setMenu(Othermenu);
  // InstantPopup opens the menu as soon as the button is pressed; aboutToShow then fires, and its
  // handler fills in the entries.
  btnDeleteOtherType->setPopupMode(QToolButton::InstantPopup);
  editOtherBtn->setMenu(otherEditMenu);
  editOtherBtn->setPopupMode(QToolButton::InstantPopup);
  QToolButton* help = MakeToolButton(infoToolbar, "RzToolButton5", QStringLiteral("?"));
  HelpKey::Set(help, QStringLiteral("SaleParam"));
  for (QToolButton* b : {saveInfoButton, resetInfoButton, btnAddOtherType, btnDeleteOtherType, editOtherBtn})
    bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(help);
  col->addWidget(infoToolbar);

  infoGrid = new TPropertyGrid(page);
  infoGrid->setObjectName(QStringLiteral("infoGrid"));
  otherCategory = infoGrid->AddCategory(QStringLiteral("otherCategory"), QStringLiteral("Дополнительные параметры продажи"));
  col->addWidget(infoGrid, 1);

  auto* note = new QLabel(
      QStringLiteral("Вы можете внести собственные \"дополнительные параметры\", которые дополняют сведения по Вашей "
                     "продаже (заявке или заказу). Данные пользовательские параметры можно использовать в отчетах, а "
                     "также выводить в \"шаблонах документов\"."),
      page);
  note->setObjectName(QStringLiteral("cxLabel6"));
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  col->addWidget(note);
  // Takes the focus before a save, so that a value still being typed is committed.
  cxMemo1 = new QPlainTextEdit(page);
  cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
  // Zero height instead of hide(): a hidden widget cannot take the keyboard focus, and the save
  // relies on this one taking it.
  cxMemo1->setFixedHeight(0);
  col->addWidget(cxMemo1);

  ExecParamDialog = [](TOtherParamForm& form) { return form.exec() == QDialog::Accepted; };
  // Connected without Guarded, since saveInfoButtonClick catches TAppError itself and must also
  // take down the wait display.
  connect(saveInfoButton, &QToolButton::clicked, this, &TSaleParamsPage::saveInfoButtonClick);
  connect(btnAddOtherType, &QToolButton::clicked, this, [this] { Guarded([this] { btnAddOtherTypeClick(); }, kSaveFailed); });
  connect(Othermenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { OthermenuPopup(); }, kSaveFailed); });
  connect(otherEditMenu, &QMenu::aboutToShow, this, [this] { Guarded([this] { otherEditMenuPopup(); }, kSaveFailed); });
  // Every edit and every typed character marks the values as changed.
  connect(infoGrid, &TPropertyGrid::changed, this, [this](TPropertyRow* row) {
    // The row flag tells SaveSaleParams which value was edited; the page flag makes askSaveParams
    // put its question.
    row->setProperty(kTouched, true);
    ParamsChanged = true;
  });
  connect(infoGrid, &TPropertyGrid::valueChanged, this, [this](TPropertyRow* row) {
    row->setProperty(kTouched, true);
    ParamsChanged = true;
  });
}

// Drops the rows with anything typed in them and builds them anew from the database. A caller that
// must not lose edits has to ask askSaveParams first.
void TSaleParamsPage::LoadSaleParams() {
  ParamsChanged = false;
  infoGrid->ClearCategory(otherCategory);
  for (const OtherParams::TParamRow& row : OtherParams::SaleRows(*m_db, m_editor.Tag)) BuildParamRow(row);
}

// Shared by the full load and by btnAddOtherTypeClick, which appends one row without rebuilding
// the others.
TPropertyRow* TSaleParamsPage::BuildParamRow(const OtherParams::TParamRow& param) {
  return ParamRows::AddRow(infoGrid, otherCategory, *m_db, param);
}

// Works in two passes: the first collects a value from each row, the second marks the rows as
// stored. Should SaveSaleValues throw in between, no flag has been reset, so the edits still count
// as unsaved.
bool TSaleParamsPage::SaveSaleParams() {
  // Brings a value still open in the cell editor into its row before the rows are read.
  infoGrid->CommitEdit();
  const TSession& session = m_session;
  const bool mayAddListValues = Collections::MayChangeCollections(session);
  QVector<OtherParams::TParamValue> values;
  // Runs parallel to values: entry i of both belongs to row i of the category.
  QVector<bool> refused;
  for (TPropertyRow* row : infoGrid->RowsOf(otherCategory)) {
    OtherParams::TParamValue v;
    v.TypeId = row->property("Tag").toInt();
    // The row's Hint holds the list's id as text; the same text is handed to ListValues below.
    v.Collection = row->Hint.toLongLong();
    v.Caption = row->Caption();
    if (row->Kind() == TEditorKind::Date) {
      // A stored text that is no date stays as it is until a date is entered.
      const QString stored = row->property(kStoredText).toString();
      const QDate date = row->Value().toDate();
      // An untouched row storing "soon" has a null date, so "soon" is written back. Once the row
      // is touched, the date decides, even when it was emptied.
      v.Text = !row->property(kTouched).toBool() && date.isNull() ? stored : OtherParams::DateText(date);
    } else if (row->Kind() == TEditorKind::Money) {
      // A row without a valid amount is saved as zero.
      v.Text = OtherParams::DecimalText(row->Value().isValid() ? row->Value().toDouble() : 0.0);
    } else {
      v.Text = row->Text();
    }
    // A value typed into a list that the user may not add to is not stored:
    // the stored value stays, and the row keeps what he typed.
    const bool refuse = row->Kind() == TEditorKind::EditCombo && !mayAddListValues &&
                        row->property(kTouched).toBool() && !v.Text.isEmpty() &&
                        !ClientMainInfo::ListValues(*m_db, row->Hint).contains(v.Text);
    // With "red" stored and "blue" typed but not in the list, "red" is written again. Untouched
    // rows and emptied ones are not refused, so an old text missing from the list survives and a
    // value can still be cleared.
    if (refuse) v.Text = row->property(kStoredText).toString();
    refused << refuse;
    values << v;
  }
  OtherParams::SaveSaleValues(*m_db, session, m_editor.Tag, m_editor.SaleNumberText(), values);
  // The rows are matched to values and refused by index, so nothing may add, remove or reorder
  // rows of this category between the two loops.
  const QVector<TPropertyRow*> rows = infoGrid->RowsOf(otherCategory);
  for (int i = 0; i < rows.size(); ++i) {
    // A refused row stays touched and keeps its old stored text, so the next save checks it again.
    if (refused[i]) continue;
    rows[i]->setProperty(kStoredText, values[i].Text);
    rows[i]->setProperty(kTouched, false);
  }
  // One refused row among three leaves the page changed and returns false, although the other two
  // values are already stored.
  ParamsChanged = refused.contains(true);
  if (ParamsChanged) TPrompter::Instance().Warning(kNoRightsText);
  return !ParamsChanged;
}

// The rights are checked before the wait display goes up; after that, each return has to switch it
// off again.
void TSaleParamsPage::saveInfoButtonClick() {
  const TSession& session = m_session;
  // The toolbar is a guest's to see only; a user without the list right may
  // keep values only with the sale's own save.
  if (!session.LoggedIn || session.IsGuest() || RoleRights::Holds(TRightWhen::UserWithoutListRight, session)) return;
  if (m_editor.Host) m_editor.Host->ShowWait(true, QStringLiteral("Сохранение..."));
  cxMemo1->setFocus();
  try {
    // SaveSaleParams has already shown the rights message here, so no second one is given.
    if (!SaveSaleParams()) {
      if (m_editor.Host) m_editor.Host->ShowWait(false, QString());
      return;
    }
  } catch (const TAppError& e) {
    if (m_editor.Host) m_editor.Host->ShowWait(false, QString());
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message);
    return;
  }
  ParamsChanged = false;
  if (m_editor.Host) m_editor.Host->ShowWait(false, QString());
}

// True means the caller may go on. An answer of 0 stops it, a positive one saves first, and a
// negative one goes on without saving. A save with a refused value also stops the command, so that
// the typed text is not lost.
bool TSaleParamsPage::askSaveParams() {
  if (!ParamsChanged) return true;
  const int answer = TPrompter::Instance().AskYesNoCancel(kUnsavedQuestion);
  if (answer == 0) return false;
  if (answer > 0) {
    cxMemo1->setFocus();
    if (!SaveSaleParams()) return false;
  }
  return true;
}

// Checked when a menu opens and again when its entry runs, because the entry handlers can be
// called directly.
bool TSaleParamsPage::mayManageParams() {
  const TSession& session = m_session;
  if (OtherParams::MayManageTypes(session, OtherParams::kSaleTip)) return true;
  return false;
}

void TSaleParamsPage::btnAddOtherTypeClick() {
  if (!mayManageParams() || !askSaveParams()) return;
  TOtherParamForm form(&m_editor);
  form.Reset();
  if (!ExecParamDialog(form) || form.paramName->text().trimmed().isEmpty()) return;
  const int id = OtherParams::AddType(*m_db, m_session, OtherParams::kSaleTip, form.paramName->text(), form.isColl->isChecked(),
                         OtherParams::ValueTypeOf(form.isDate->isChecked(), form.isFloat->isChecked()));
  // An id of 0 means that no parameter was added, so there is no row to build.
  if (id == 0) return;
  // The new row comes last; the rows shown keep what was typed in them.
  if (const std::optional<OtherParams::TParamType> type = OtherParams::Type(*m_db, id)) BuildParamRow({*type, QString()});
}

void TSaleParamsPage::BuildTypeMenu(QMenu* menu, bool deleting) {
  const QVector<OtherParams::TParamType> types = OtherParams::Types(*m_db, OtherParams::kSaleTip);
  menu->clear();
  if (types.isEmpty()) {
    // This entry gets no handler; it only tells the user that the list is empty.
    menu->addAction(deleting ? QStringLiteral("Нет параметров для удаления")
                             : QStringLiteral("Нет параметров для редактирования"));
    return;
  }
  for (const OtherParams::TParamType& type : types) {
    QAction* item = menu->addAction(type.TypeName);
    item->setData(type.Id);
    HelpKey::Set(item, QString::number(type.Collection));
    // A copy for the lambda, which runs long after the loop variable is gone.
    const int id = type.Id;
    connect(item, &QAction::triggered, this, [this, deleting, id] {
      Guarded([&] { deleting ? btnDeleteOtherTypeClick(id) : editOtherBtnClick(id); }, kSaveFailed);
    });
  }
}

// The question about unsaved values comes here, before an entry can be chosen, because
// btnDeleteOtherTypeClick reloads the rows without asking about them.
void TSaleParamsPage::OthermenuPopup() {
  if (!mayManageParams() || !askSaveParams()) return;
  BuildTypeMenu(Othermenu, true);
}

void TSaleParamsPage::otherEditMenuPopup() {
  if (!mayManageParams() || !askSaveParams()) return;
  BuildTypeMenu(otherEditMenu, false);
}

void TSaleParamsPage::btnDeleteOtherTypeClick(int typeId) {
  if (!mayManageParams()) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранный параметр?"))) return;
  if (!OtherParams::DeleteType(*m_db, m_session, typeId)) return;
  // Reached only after a successful deletion; the reload removes the parameter's row.
  LoadSaleParams();
}

void TSaleParamsPage::editOtherBtnClick(int typeId) {
  if (!mayManageParams()) return;
  const std::optional<OtherParams::TParamType> type = OtherParams::Type(*m_db, typeId);
  // The parameter may have been deleted since the menu was filled.
  if (!type) return;
  TOtherParamForm form(&m_editor);
  form.Reset();
  // Only the name and the list flag change; the kind stays.
  form.paramName->setText(type->TypeName);
  form.isColl->setChecked(type->IsCollection);
  if (!ExecParamDialog(form)) return;
  if (!OtherParams::EditType(*m_db, m_session, typeId, form.paramName->text(), form.isColl->isChecked(),
                type->ValueType))
    return;
  LoadSaleParams();
}

QList<QWidget*> TSaleParamsPage::Fields() const { return {cxMemo1, infoGrid}; }

// The add, delete and edit buttons are left out: their handlers check the right to manage
// parameters themselves.
QList<QWidget*> TSaleParamsPage::Commands() const { return {saveInfoButton}; }
