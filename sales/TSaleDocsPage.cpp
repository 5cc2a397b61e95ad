// The documents of a sale on the page "Документы и шаблоны" of the sale
// editor: the list, creating a document through the document dialog and the
// data choice, editing its header, deleting it, its preview, the template
// manager and the hidden template menu.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "CardToolButton.h"
#include "SaleDocs.h"
#include "SaleExtras.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TemplateMenu.h"
#include "TDocSH.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TKeyHook.h"
#include "TPrompter.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TUtility.h"
#include "TfmDocEditor.h"
#include "TfmPreReport.h"
#include "TfmSaleEditor.h"
#include "TSaleDocsPage.h"
#include "TSaleLinesPage.h"
#include "HelpKey.h"

namespace {

// These names must match the columns of SaleDocs::ListSql(). The key f_Id is not shown, but the
// list has to deliver it: the grid, editing, deleting and the preview all rely on it.
const std::vector<TColumn> kDocColumns = {
    {"f_DocDate", "Дата", true},
    {"f_DocNumber", "Номер", true},
    {"f_TypeName", "Тип документа", true},
    {"f_StatusName", "Статус", true},
};

// Shared by the handlers that write documents. They catch TAppError only; another exception passes
// through them.
void failed(const TAppError& e) {
  TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить документ: ") + e.Message);
}

// Reads a date stored as text in either of two forms: the one the date field uses is tried first,
// the database's date and time second. A null value gives an invalid QDate.
QDate storedDate(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  const QDate d = TDateEdit::parse(v.toString());
  return d.isValid() ? d : SqlDialect::ParseDateTime(v.toString()).date();
}

// Collects the header for both creating and editing. It reads the dialog's widgets directly, which
// works after the dialog has closed because the page keeps one TfmDocEditor and only shows it
// again.
SaleDocs::THeader headerOf(const TfmDocEditor& d) {
  SaleDocs::THeader h;
  h.Number = d._number->text();
  h.Date = d._date->text();
  h.TypeName = d._type->currentText();
  h.DocType = d.DocType();
  h.StatusText = d._status->currentText();
  // The list is identified by the help key attached to the status box, so a change of that key
  // also changes what is passed on with the document.
  h.StatusList = HelpKey::Of(d._status);
  h.Param1 = d.param1->text();
  h.Param2 = d.param2->text();
  h.Param3 = d.param3->text();
  h.Number1 = d.cxTextEdit1->text();
  h.Number2 = d.cxTextEdit2->text();
  h.Data1 = d.ParamData1->value();
  h.Data2 = d.ParamData2->value();
  return h;
}

}  // namespace

// ------------------------------------------------------------------ layout

TSaleDocsPage::TSaleDocsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  // The widgets are children of the page and go with it. The editor, connection and session are
  // only referred to and must outlive this object.
  auto* col = new QVBoxLayout(page);
  RzToolbar1 = new QWidget(page);
  RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
  auto* bar = new QHBoxLayout(RzToolbar1);
  bar->setContentsMargins(0, 0, 0, 0);
  btnDocAdd = MakeToolButton(RzToolbar1, "btnDocAdd", QStringLiteral("Добавить"));
  BtnPrintPreview = MakeToolButton(RzToolbar1, "BtnPrintPreview", QStringLiteral("Просмотр"));
  btnDocEdit = MakeToolButton(RzToolbar1, "btnDocEdit", QStringLiteral("Редактировать"));
  btnDocDelete = MakeToolButton(RzToolbar1, "btnDocDelete", QStringLiteral("Удалить"));
  RzToolButton10 = MakeToolButton(RzToolbar1, "RzToolButton10", QStringLiteral("Редактировать шаблоны документов"));
  QFont bold = RzToolButton10->font();
  bold.setBold(true);
  RzToolButton10->setFont(bold);
  RzToolButton7 = MakeToolButton(RzToolbar1, "RzToolButton7", QStringLiteral("?"));
  HelpKey::Set(RzToolButton7, QStringLiteral("SaleDocs"));
  for (QToolButton* b : {btnDocAdd, BtnPrintPreview, btnDocEdit, btnDocDelete, RzToolButton10}) bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(RzToolButton7);
  col->addWidget(RzToolbar1);

  // The template menu's toolbar is kept hidden by the layout.
  RzToolbar6 = new QWidget(page);
  RzToolbar6->setObjectName(QStringLiteral("RzToolbar6"));
  auto* bar6 = new QHBoxLayout(RzToolbar6);
  tempEditMenu = new QMenu(RzToolbar6);
  tempEditMenu->setObjectName(QStringLiteral("tempEditMenu"));
  RzToolButton9 = MakeToolButton(RzToolbar6, "RzToolButton9", QStringLiteral("Редакт. шаблоны документов"));
  RzToolButton11 = MakeToolButton(RzToolbar6, "RzToolButton11", QStringLiteral("Удалить шаблоны документов"));
  // Both buttons open the same menu object. What a click on an item does depends on
  // TemplateMenuMode at the time the menu was filled, not on the button that shows it.
  for (QToolButton* b : {RzToolButton9, RzToolButton11}) {
    b->setMenu(tempEditMenu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->hide();
    bar6->addWidget(b);
  }
  RzToolbar6->hide();
  col->addWidget(RzToolbar6);

  docQuery = new TDataSet(m_db, this);
  docQuery->setObjectName(QStringLiteral("docQuery"));
  cxGridDBTableView1 = new TGrid(page);
  cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
  cxGridDBTableView1->SetDataSet(docQuery);
  cxGridDBTableView1->SetKeyField(QStringLiteral("f_Id"));
  cxGridDBTableView1->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  addEmptyText(cxGridDBTableView1);
  col->addWidget(cxGridDBTableView1, 1);

  // Both dialogs are created once and reused, so their fields keep the values of the last showing.
  // That is why the add and edit handlers set fields before opening them.
  DocEditor = new TfmDocEditor(m_db, m_session, &m_editor);
  PreReport = new TfmPreReport(m_db, &m_editor);
  DocEditor->OpenHelpStart = PreReport->OpenHelpStart = [this] { return m_editor.ShowHelpStart(); };
  // The dialogs are run through replaceable functions, so the handlers can be driven without a
  // modal window. A replacement must return QDialog::Accepted for the handler to go on.
  ExecDocDialog = [](TfmDocEditor& d) { return d.exec(); };
  ExecPreReportDialog = [](TfmPreReport& d) { return d.exec(); };
  // DocSH is looked up when the button is clicked, so it may be set after this page is built.
  ShowTemplateManager = [this] {
    if (m_editor.DocSH) m_editor.DocSH->exec();
  };

  connect(btnDocAdd, &QToolButton::clicked, this, &TSaleDocsPage::btnDocAddClick);
  connect(BtnPrintPreview, &QToolButton::clicked, this, &TSaleDocsPage::BtnPrintPreviewClick);
  connect(btnDocEdit, &QToolButton::clicked, this, &TSaleDocsPage::btnDocEdit_Click);
  connect(btnDocDelete, &QToolButton::clicked, this, &TSaleDocsPage::btnDocDelete_Click);
  connect(RzToolButton10, &QToolButton::clicked, this, &TSaleDocsPage::newTempBtnClick);
  connect(RzToolButton9, &QToolButton::pressed, this, &TSaleDocsPage::tempEditBtnMouseDown);
  connect(RzToolButton11, &QToolButton::pressed, this, &TSaleDocsPage::RzToolButton4MouseDown);
  // A double click previews; Enter edits; Delete deletes.
  cxGridDBTableView1->View()->installEventFilter(
      new TKeyHook(this, Qt::Key_Return, [this] { btnDocEdit_Click(); }));
  cxGridDBTableView1->View()->installEventFilter(
      new TKeyHook(this, Qt::Key_Delete, [this] { btnDocDelete_Click(); }));
  connect(cxGridDBTableView1->View(), &QAbstractItemView::doubleClicked, this,
          &TSaleDocsPage::cxGridDBTableView1CellDblClick);
}

// ------------------------------------------------------------------ list

void TSaleDocsPage::OpenDocs(qint64 docId) {
  LoadTemplateMenu();
  // With sale 7 and document 42 the parameters are {7, 42}: @0 is the sale, @1 the document. The
  // condition is appended as text, so ListSql must end inside its WHERE clause. A docId of 0 lists
  // all the sale's documents.
  if (docId) {
    docQuery->SQL = SaleDocs::ListSql() + QStringLiteral(" AND f_Id = @1");
    docQuery->Params = {m_editor.Tag, docId};
  } else {
    docQuery->SQL = SaleDocs::ListSql();
    docQuery->Params = {m_editor.Tag};
  }
  docQuery->Open();
  layoutColumns(cxGridDBTableView1, kDocColumns);
}

// ------------------------------------------------------------------ commands

void TSaleDocsPage::btnDocAddClick() {
  // Cleared first, so that each early return below leaves the answer "not saved".
  DocSaved = false;
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  // A document is built from the sale's lines, so it is refused while there are none. Active is
  // tested first, before the closed set is asked for its rows.
  if (!m_editor.Lines().Lines()->Active() || m_editor.Lines().Lines()->IsEmpty()) {
    TPrompter::Instance().Info(QStringLiteral("Сначала необходимо добавить товары (услуги) на вкладке \"Основное\""));
    return;
  }
  TfmDocEditor& d = *DocEditor;
  // Without this, the values of the document edited last would show up in the new one.
  for (QLineEdit* e : {d.param1, d.param2, d.param3}) e->clear();
  d.ParamData1->clearValue();
  d.ParamData2->clearValue();
  d._status->setEditText(QString());
  // EditMode is 0 for a new document and 1 for an existing one.
  d.EditMode = 0;
  d.ReadOnly = false;
  // Nothing is written until both dialogs are accepted; cancelling either one drops the whole
  // document. The client must be set before the second dialog opens.
  if (ExecDocDialog(d) != QDialog::Accepted) return;
  TfmPreReport& p = *PreReport;
  p.ClientId = m_editor.ClientId;
  if (ExecPreReportDialog(p) != QDialog::Accepted) return;

  const SaleDocs::THeader h = headerOf(d);
  SaleDocs::TChoice choice;
  // A choice is copied only when its flag is set; otherwise the field of TChoice keeps its initial
  // value.
  if (p.OwnBankChosen) choice.OwnBank = TfmPreReport::ChosenId(p._userBank);
  if (p.ClientBankChosen) choice.ClientBank = TfmPreReport::ChosenId(p._clientBank);
  if (p.SignerChosen) choice.Signer = TfmPreReport::ChosenId(p._clientContact);
  SaleDocs::TFigures f;
  // The figures are taken from the open editor, some both as text and as numbers.
  f.SaleNumber = m_editor.SaleNumberText();
  f.TotalText = m_editor.TotalText();
  f.Total = m_editor.Total();
  f.NdsText = m_editor.TotalNdsText();
  f.Nds = m_editor.TotalNds();
  f.NoDiscount = m_editor.TotalNoDiscount();
  f.Expenses = m_editor.ExpensesSum;
  f.Currency = m_editor.CurrencyText();
  // The proposal is taken afresh inside the save, so that two workstations
  // never store one number; a typed number is stored as typed.
  const bool proposed = session.AutoNumberDocs && !d.Proposal.isEmpty() && h.Number == d.Proposal;
  // If the dialog proposed 15 and the field still says 15, proposed is true; with 16 typed over
  // it, or with AutoNumberDocs off, it is false. Only the text is compared, so retyping 15 counts
  // as the proposal.
  SaleDocs::TCreated created;
  try {
    created = SaleDocs::Create(*m_db, session, m_editor.Tag, m_editor.ClientId, h, choice, f, proposed);
  } catch (const TAppError& e) {
    failed(e);
    return;
  }
  // Without an id no document was created: the handler ends with no message of its own and
  // DocSaved stays false. A warning, by contrast, accompanies a document that exists and does not
  // stop the rest.
  if (!created.DocId) return;
  if (!created.Warning.isEmpty()) TPrompter::Instance().Warning(created.Warning);
  DocSaved = true;
  TUtility::Reopen(docQuery);
  // The new document is previewed at once, by the id just returned and not by the grid's current
  // row. The form is optional; the document stays saved without it.
  if (m_editor.ReportForm) {
    m_editor.ReportForm->Tag = int(created.DocId);
    m_editor.ReportForm->SaleId = m_editor.Tag;
    m_editor.ReportForm->ClientId = m_editor.ClientId;
    m_editor.ReportForm->PrintDocument();
  }
}

void TSaleDocsPage::btnDocEdit_Click() {
  DocSaved = false;
  TfmDocEditor& d = *DocEditor;
  for (QLineEdit* e : {d.param1, d.param2, d.param3}) e->clear();
  const TSession& session = m_session;
  // A guest's button is disabled by his role; a user who may only see the
  // sale gets the header read-only below.
  if (session.IsGuest() || !docQuery->Active() || docQuery->IsEmpty()) return;
  // The id is kept before the dialog opens, so the save goes to this document whichever row is
  // current afterwards.
  const qint64 doc = docQuery->Value(QStringLiteral("f_Id")).toLongLong();
  const auto text = [this](const char* field) { return TUtility::VarToText(docQuery->Value(QString::fromLatin1(field))); };
  d._number->setText(text("f_DocNumber"));
  d._date->setValue(TDateEdit::parse(text("f_DocDate")));
  d.SetDocType(text("f_DocType"));
  d.param1->setText(text("f_dopparam1"));
  d.param2->setText(text("f_dopparam2"));
  d.param3->setText(text("f_dopparam3"));
  // These fields hold the numbers themselves; the templates' f_dopparamprop1 and f_dopparamprop2
  // are captioned as the same numbers in words.
  d.cxTextEdit1->setText(text("f_dopparamprop4islo1"));
  d.cxTextEdit2->setText(text("f_dopparamprop4islo2"));
  d.ParamData1->setValue(storedDate(docQuery->Value(QStringLiteral("f_dopparamData1"))));
  d.ParamData2->setValue(storedDate(docQuery->Value(QStringLiteral("f_dopparamData2"))));
  d._status->setEditText(text("f_StatusName"));
  d.EditMode = 1;
  // Who may not change the sale sees the header read-only.
  d.ReadOnly = !m_editor.MayChangeSale();
  const int shown = ExecDocDialog(d);
  d.ReadOnly = false;
  // The right is asked again here because a read-only header can be accepted as well, and that
  // must not lead to a write.
  if (shown != QDialog::Accepted || !m_editor.MayChangeSale()) return;
  bool edited = false;
  try {
    edited = SaleDocs::Edit(*m_db, session, m_editor.Tag, m_editor.ClientId, doc, headerOf(d));
  } catch (const TAppError& e) {
    failed(e);
    return;
  }
  // A false result means the row is gone, not that the save failed. The list is read again in this
  // case too, so the vanished document disappears from it; after an exception it is left as it
  // was.
  if (!edited) {
    TPrompter::Instance().Warning(QStringLiteral("Документ не найден: он удален другим пользователем."));
  }
  DocSaved = edited;
  TUtility::Reopen(docQuery);
}

void TSaleDocsPage::btnDocDelete_Click() {
  // The right to change is asked last, only when there is a document to delete.
  if (!docQuery->Active() || docQuery->IsEmpty() || !m_editor.RequireChange()) return;
  const qint64 doc = docQuery->Value(QStringLiteral("f_Id")).toLongLong();
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    SaleDocs::Delete(*m_db, m_session, m_editor.Tag, m_editor.ClientId, doc);
  } catch (const TAppError& e) {
    failed(e);
    return;
  }
  TUtility::Reopen(docQuery);
}

void TSaleDocsPage::BtnPrintPreviewClick() {
  if (!docQuery->Active() || docQuery->IsEmpty() || !m_editor.ReportForm) return;
  // The report form keeps the values of its last run, so all three must be set before each print.
  // A SaleId or ClientId of 0 would drop the filter and read the parameters of all sales or
  // clients.
  m_editor.ReportForm->Tag = int(docQuery->Value(QStringLiteral("f_Id")).toLongLong());
  m_editor.ReportForm->SaleId = m_editor.Tag;
  m_editor.ReportForm->ClientId = m_editor.ClientId;
  m_editor.ReportForm->PrintDocument();
}

void TSaleDocsPage::cxGridDBTableView1CellDblClick() { BtnPrintPreviewClick(); }

void TSaleDocsPage::newTempBtnClick() {
  if (ShowTemplateManager) ShowTemplateManager();
}

// ------------------------------------------------------------------ template menu (hidden)

void TSaleDocsPage::LoadTemplateMenu() {
  // An item may be rebuilding the menu from its own handler: it goes later.
  for (QAction* a : tempEditMenu->actions()) {
    // actions() returns a copy of the list, so taking items out of the menu does not disturb the
    // loop.
    tempEditMenu->removeAction(a);
    a->deleteLater();
  }
  for (const TemplateMenu::TItem& item : TemplateMenu::Items(*m_db)) {
    QAction* a = tempEditMenu->addAction(item.Caption);
    // The number is copied for the handlers below, which run long after the loop's item has gone.
    const int index = item.Index;
    a->setData(index);
    // The handler is fixed when the item is made: mode 1 opens the template in the designer, any
    // other value deletes it. A change of mode therefore has no effect until the menu is filled
    // again.
    if (TemplateMenuMode == 1)
      connect(a, &QAction::triggered, this, [this, index] { tempClick(index); });
    else
      connect(a, &QAction::triggered, this, [this, index] { delClick(index); });
  }
}

void TSaleDocsPage::tempEditBtnMouseDown() {
  // The mode must be set before loading, since loading binds the items to it.
  TemplateMenuMode = 1;
  LoadTemplateMenu();
}

void TSaleDocsPage::RzToolButton4MouseDown() {
  TemplateMenuMode = 2;
  LoadTemplateMenu();
}

void TSaleDocsPage::tempClick(int docFormIndex) {
  // An empty text means permission; otherwise the text is the reason shown to the user. The check
  // runs at the click, because the item may have been made some time earlier.
  if (const QString refusal = TemplateMenu::DesignRefusal(*m_db, docFormIndex); !refusal.isEmpty()) {
    TPrompter::Instance().Info(refusal);
    return;
  }
  if (m_editor.ReportForm) m_editor.ReportForm->DesignDocTemplate(docFormIndex);
}

void TSaleDocsPage::delClick(int docFormIndex) {
  // The refusal comes before the question, so the user is not asked to confirm something that will
  // be turned down.
  if (const QString refusal = TemplateMenu::DeleteRefusal(*m_db, m_session, docFormIndex);
      !refusal.isEmpty()) {
    TPrompter::Instance().Warning(refusal);
    return;
  }
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранный шаблон?"))) return;
  try {
    TemplateMenu::DeleteFirst(*m_db, docFormIndex);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  // This runs inside the handler of an item that is being removed, which is why LoadTemplateMenu
  // puts off the deletion. After a failed delete the menu is left unchanged.
  LoadTemplateMenu();
}

// Editing and the preview are left out because both work without the right to change the sale: the
// header then opens read-only, and the preview does not ask for the right.
QList<QWidget*> TSaleDocsPage::Commands() const { return {btnDocAdd, btnDocDelete}; }
