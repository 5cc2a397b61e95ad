// Relations of a sale on the sale editor's page "Отношения": the editor rows
// of a relation above the list of the sale's relations.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientMainInfo.h"
#include "CardToolButton.h"
#include "Errors.h"
#include "SaleRelations.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TfmSaleEditor.h"
#include "TSaleRelationsPage.h"
#include "HelpKey.h"

namespace SR = SaleRelations;
using TRelationRows = ClientRelations::TRelation;

namespace {

// The names must match the fields that SaleRelations::ListSql returns. f_Id is also the key field
// given to the grid in the constructor.
const std::vector<TColumn> kRelationColumns = {
    {"f_RelationNumber", "Номер отношения", true},
    {"f_TypeName", "Тип отношения", true},
    {"f_MethodName", "Способ", true},
    {"f_Date", "Дата", true},
    {"f_plan", "Планируемое отношение", true},
    {"f_contactName", "Контакт", true},
    {"f_EMail_str", "E-Mail", true},
    {"f_WorkPhone_str", "Рабочий тел.", true},
    {"f_MobilePhone_str", "Мобильный тел.", true},
    {"f_Note", "Описание", true},
    {"f_Id", "Id", false},
    {"f_userName", "Пользователь отношения", true},
};

}  // namespace

// Lays out the editor rows, the command bar and the list from top to bottom, then connects them.
// No data is read here: the list waits for OpenRelations, and the drop-down values are fetched
// through the items sources.
TSaleRelationsPage::TSaleRelationsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  auto* col = new QVBoxLayout(page);
  relVerticalGrid = new TPropertyGrid(page);
  relVerticalGrid->setObjectName(QStringLiteral("relVerticalGrid"));
  relVerticalGrid->SetHeaderWidth(190);
  TPropertyGrid* g = relVerticalGrid;
  using K = TEditorKind;
  TPropertyRow* info = g->AddCategory(QStringLiteral("relInfoCategory"), QStringLiteral("Информация об отношении"));
  const auto row = [g](const char* name, const char* caption, K kind, TPropertyRow* category) {
    return g->AddRow(QString::fromLatin1(name), QString::fromUtf8(caption), kind, category);
  };
  relNumberRelationRow = row("relNumberRelationRow", "Номер отношения", K::Number, info);
  relTypeRow = row("relTypeRow", "Тип", K::EditCombo, info);
  // The hint carries the number of the value list as text, and the items source below reads it
  // back to know which list to fetch. Changing the hint of this row or of the method row changes
  // its choices.
  relTypeRow->Hint = QString::number(ClientRelations::kTypeList);
  relMethodRow = row("relMethodRow", "Способ контакта", K::EditCombo, info);
  relMethodRow->Hint = QString::number(ClientRelations::kMethodList);
  // The lists are read before they drop down.
  for (TPropertyRow* r : {relTypeRow, relMethodRow})
    r->SetItemsSource([this, r] { return ClientMainInfo::ListValues(*m_db, r->Hint); });
  relDateRow = row("relDateRow", "Дата", K::Date, info);
  relContactNameRow = row("relContactNameRow", "Контакт (ФИО) клиента", K::EditCombo, info);
  // The client is taken from the editor each time the source runs, so the names follow a change of
  // client without rebuilding the row.
  relContactNameRow->SetItemsSource([this] { return ClientRelations::ContactNames(*m_db, m_editor.ClientId); });
  relNoteRow = row("relNoteRow", "Описание", K::Memo, info);
  relNoteRow->SetMemoHeight(58);
  TPropertyRow* contact =
      g->AddCategory(QStringLiteral("relContactCategory"), QStringLiteral("Информация о контактном лице"));
  relWorkPhone = row("relWorkPhone", "Рабочий тел.", K::Line, contact);
  relEmail = row("relEmail", "E-Mail", K::Link, contact);
  relEmail->LinkPrefix = QStringLiteral("mailto:");
  relMobilePhone = row("relMobilePhone", "Мобильный тел.", K::Line, contact);
  col->addWidget(relVerticalGrid);

  RzToolbar7 = new QWidget(page);
  RzToolbar7->setObjectName(QStringLiteral("RzToolbar7"));
  auto* bar = new QHBoxLayout(RzToolbar7);
  bar->setContentsMargins(0, 0, 0, 0);
  relAddButton = MakeToolButton(RzToolbar7, "relAddButton", QStringLiteral("Добавить "));
  relEditButton = MakeToolButton(RzToolbar7, "relEditButton", QStringLiteral("Сохранить изменения"));
  relDeleteButton = MakeToolButton(RzToolbar7, "relDeleteButton", QStringLiteral("Удалить отношение"));
  relPlanCheck = new QCheckBox(QStringLiteral("Планируемое отношение"), RzToolbar7);
  relPlanCheck->setObjectName(QStringLiteral("relPlanCheck"));
  relPlanCheck->setToolTip(ClientRelations::kPlanHint);
  QToolButton* help = MakeToolButton(RzToolbar7, "RzToolButton14", QStringLiteral("?"));
  HelpKey::Set(help, QStringLiteral("SaleRelation"));
  for (QWidget* w : std::initializer_list<QWidget*>{relAddButton, relEditButton, relDeleteButton, relPlanCheck})
    bar->addWidget(w);
  bar->addStretch();
  bar->addWidget(help);
  col->addWidget(RzToolbar7);

  relQuery = new TDataSet(m_db, this);
  relQuery->setObjectName(QStringLiteral("relQuery"));
  relGrid = new TGrid(page);
  relGrid->setObjectName(QStringLiteral("relGrid"));
  relGrid->View()->setObjectName(QStringLiteral("cxGridDBTableView6"));
  relGrid->SetDataSet(relQuery);
  relGrid->SetKeyField(QStringLiteral("f_Id"));
  relGrid->SetFilterRowVisible(true);
  addEmptyText(relGrid);
  col->addWidget(relGrid, 1);

  connect(relAddButton, &QToolButton::clicked, this, &TSaleRelationsPage::relAddButtonClick);
  connect(relEditButton, &QToolButton::clicked, this, &TSaleRelationsPage::relEditButtonClick);
  connect(relDeleteButton, &QToolButton::clicked, this, &TSaleRelationsPage::relDeleteButtonClick);
  connect(relGrid->View(), &QAbstractItemView::clicked, this, &TSaleRelationsPage::cxGridDBTableView6CellClick);
  // A known contact shows its phones and e-mail; another name leaves them.
  connect(relContactNameRow, &TPropertyRow::changed, this, [this] {
    // r has meaning only when FindContact returns true. For a name it doesn't know, the phones and
    // e-mail typed by hand must survive.
    TRelationRows r;
    if (SR::FindContact(*m_db, m_editor.ClientId, relContactNameRow->EditorValue().toString(), r)) {
      relWorkPhone->SetValue(r.WorkPhone);
      relMobilePhone->SetValue(r.MobilePhone);
      relEmail->SetValue(r.EMail);
    }
  });
}

// The number and the date are emptied with an invalid value, the text rows with an empty string.
// relationRows relies on this: an invalid number is saved as empty text, not as 0. The plan check
// box keeps its state.
void TSaleRelationsPage::ClearRelationRows() {
  for (TPropertyRow* r : {relTypeRow, relNumberRelationRow, relMethodRow, relContactNameRow, relNoteRow, relWorkPhone,
                          relEmail, relMobilePhone})
    r->SetValue(r == relNumberRelationRow ? QVariant() : QVariant(QString()));
  relDateRow->SetValue(QVariant());
}

// Sets the statement and its parameters, client first and sale second, in the order ListSql
// expects. Saving and deleting only call Open again and reuse both, so this must have run for the
// current sale before them.
void TSaleRelationsPage::OpenRelations() {
  ClearRelationRows();
  relQuery->SQL = SR::ListSql();
  relQuery->Params = {m_editor.ClientId, m_editor.Tag};
  relQuery->Open();
  layoutColumns(relGrid, kRelationColumns);
}

// Copies the clicked relation from the list into the editor rows, the reverse of relationRows. It
// does nothing when the list is empty or no row is current.
void TSaleRelationsPage::cxGridDBTableView6CellClick() {
  const int row = relGrid->CurrentRow();
  // FromRow reads the query's current record, so the query must first be moved to the grid's row.
  if (relQuery->IsEmpty() || row < 0 || !relQuery->MoveTo(row)) return;
  const TRelationRows r = ClientRelations::FromRow(*relQuery);
  bool isNumber = false;
  // The number is kept as text but edited as a number: "12" shows as 12, while an empty text or
  // one like "12a" leaves the row empty.
  const double number = r.Number.toDouble(&isNumber);
  relNumberRelationRow->SetValue(isNumber ? QVariant(number) : QVariant());
  relTypeRow->SetValue(r.Type);
  relMethodRow->SetValue(r.Method);
  relDateRow->SetValue(r.Date.isValid() ? QVariant(r.Date) : QVariant());
  relContactNameRow->SetValue(r.ContactName);
  relNoteRow->SetValue(r.Note);
  relPlanCheck->setChecked(r.Plan);
  // Set after the contact's name, so that the phones and e-mail stored with the relation stand
  // even if the change of name has just filled in the contact's own.
  relWorkPhone->SetValue(r.WorkPhone);
  relMobilePhone->SetValue(r.MobilePhone);
  relEmail->SetValue(r.EMail);
}

// Gathers the editor rows and the check box into one record for SaveRelation. A value still being
// typed is not sure to be in the rows, hence the CommitEdit before the call.
TRelationRows TSaleRelationsPage::relationRows() const {
  TRelationRows r;
  const QVariant number = relNumberRelationRow->Value();
  // Fifteen significant digits keep long numbers whole and add no trailing zeros: 12.0 gives "12"
  // and 1234567 stays "1234567", where the default six digits would give "1.23457e+06".
  r.Number = number.isValid() ? QString::number(number.toDouble(), 'g', 15) : QString();
  r.Type = relTypeRow->Text();
  r.Method = relMethodRow->Text();
  // An empty row converts to an invalid date, which cxGridDBTableView6CellClick in turn shows as
  // an empty row.
  r.Date = relDateRow->Value().toDate();
  r.ContactName = relContactNameRow->Text();
  r.Note = relNoteRow->Text();
  r.Plan = relPlanCheck->isChecked();
  r.WorkPhone = relWorkPhone->Text();
  r.MobilePhone = relMobilePhone->Text();
  r.EMail = relEmail->Text();
  return r;
}

// Stores the editor rows as a new relation or, with change set, over the current one. The sequence
// matters: commit the edit, collect and save the rows, reread the list, and only then empty the
// rows.
void TSaleRelationsPage::SaveRelation(bool change) {
  if (!m_editor.RequireChange()) return;
  relVerticalGrid->CommitEdit();  // a value still being typed is taken
  relPlanCheck->setFocus();
  // Stays 0 for a new relation, and also when a change is asked for with no current row;
  // SaleRelations::Save is called in either case.
  qint64 id = 0;
  if (change) {
    const QVariant current = relGrid->CurrentKey();
    if (!relQuery->IsEmpty() && current.isValid()) id = current.toLongLong();
  }
  const SR::TSaleRef sale{m_editor.ClientId, m_editor.Tag, m_editor.SaleNumberText(), m_editor.SaleDateText()};
  try {
    SR::Save(*m_db, m_session, sale, id, relationRows(), change);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message);
    // Leaves before the rows are emptied, so what the user typed is still there for another try.
    // Errors of other types than TAppError pass on to the caller.
    return;
  }
  relQuery->Open();
  layoutColumns(relGrid, kRelationColumns);
  relGrid->LocateKey(id);
  ClearRelationRows();
}

void TSaleRelationsPage::relAddButtonClick() {
  // Clicking a tool button does not by itself move the keyboard focus, so it is taken from the
  // cell being edited here, before the rows are read.
  m_editor.setFocus();
  SaveRelation(false);
}

void TSaleRelationsPage::relEditButtonClick() {
  m_editor.setFocus();
  SaveRelation(true);
}

// Works on the list's current row, whatever the editor rows hold, and leaves those rows untouched.
// The question is asked only once the right and the row are certain.
void TSaleRelationsPage::relDeleteButtonClick() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  const QVariant current = relGrid->CurrentKey();
  if (relQuery->IsEmpty() || !current.isValid()) {
    ask.Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    // The braces fill a TSaleRef by position, in the same order as in SaveRelation: client, sale,
    // number text, date text.
    SR::Delete(*m_db, session, {m_editor.ClientId, m_editor.Tag, m_editor.SaleNumberText(), m_editor.SaleDateText()}, current.toLongLong());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось удалить: ") + e.Message);
    return;
  }
  // Reached only after a successful deletion; on an error the list stays as it was.
  relQuery->Open();
  layoutColumns(relGrid, kRelationColumns);
}

// The property grid holds all the editor rows, so naming it alone covers each of them.
QList<QWidget*> TSaleRelationsPage::Fields() const { return {relVerticalGrid}; }

// The check box is listed here because it sits on the command bar, outside the property grid that
// Fields returns.
QList<QWidget*> TSaleRelationsPage::Commands() const {
  return {relAddButton, relEditButton, relDeleteButton, relPlanCheck};
}
