/*
 * Builds and runs the modal window that edits one sale: the totals and status fields live here,
 * while lines, payments, documents, persons, expenses, relations, parameters and files are handed
 * to page objects that call back into this one. Each showing runs FormShow, which takes the sale
 * id from Tag, or creates a sale when no such row exists, fills the pages and then locks them if
 * the user may not change the sale. Saving gathers the fields into one input for SaleStore. The
 * ways out meet in finish, which uses Saved for the dialog result and m_leaving to keep the close
 * question from being asked again.
 */
#include "TfmSaleEditor.h"
#include "CardToolButton.h"
#include "TWindowHost.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <QMenu>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QAbstractButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ApplyRights.h"
#include "Collections.h"
#include "Errors.h"
#include "Money.h"
#include "SaleStore.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "HoverHelp.h"
#include "RoleRights.h"
#include "ClientRegistry.h"
#include "SaleRights.h"
#include "TPropertyGrid.h"
#include "THoverHelp.h"
#include "SaleExtras.h"
#include "TSaleDocsPage.h"
#include "TSaleExpensesPage.h"
#include "TSaleFilesPage.h"
#include "TSaleLinesPage.h"
#include "TSaleParamsPage.h"
#include "TSalePaysPage.h"
#include "TSalePersonsPage.h"
#include "TSaleRelationsPage.h"
#include "HelpKey.h"

namespace {

// Quick-help topic shown at each opening, before the topic of the start page is requested.
const int kOpeningTopic = 96473;

// One tab of the window. Name becomes the page's object name and is plain Latin-1; Caption holds
// Cyrillic, so it has to be read as UTF-8.
struct TPageInfo {
  const char* Name;
  const char* Caption;
  int Topic;  // quick help when the page is shown; 0: none
};
// The row position is the tab index: the constructor adds the tabs in this order, then fetches
// them by the page constants, and pageChanged looks up the topic by index. Moving a row without
// changing the constants would build controls on the wrong page. The status caption is only a
// start, since checkRadio and updateStatusCaption replace it.
const TPageInfo kPages[TfmSaleEditor::kPageCount] = {
    {"TabSheet1", "Основное", 20738},       {"TabSheet3", "Документы и шаблоны", 20339},
    {"TabSheet2", "Оплаты", 20340},         {"TabSheet_status", "Статус: ", 20341},
    {"TabSheet4", "Файлы", 20342},          {"facesPage", "Исполнители", 0},
    {"TabSheet5", "Отношения", 0},          {"expensesPage", "Затраты", 0},
    {"TabSheet6", "Доп. параметры", 0},
};

// Makes an amount field without arrow buttons. The object name matters, because role rules and
// other lookups find controls by it.
QDoubleSpinBox* money(QWidget* parent, const char* name) {
  auto* box = new TMoneySpin(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGroupSeparatorShown(true);
  box->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return box;
}

// Makes a "?" button that carries its help key. It needs no connection of its own: the constructor
// connects each tool button that has a key to helpClicked, which reads the key back from the
// button.
QToolButton* helpButton(QWidget* parent, const char* name, const char* key) {
  QToolButton* b = MakeToolButton(parent, name, QStringLiteral("?"));
  HelpKey::Set(b, QString::fromLatin1(key));
  return b;
}

}  // namespace

// The order matters here. The main page comes first because the total's handler needs textSumm,
// and the page objects must exist before that handler can reach m_pays. The page signal is
// connected after the tabs are added, so adding the first one requests no quick help.
TfmSaleEditor::TfmSaleEditor(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmSaleEditor"));
  setModal(true);
  resize(900, 640);
  auto* layout = new QVBoxLayout(this);

  auto* toolbar = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Сохранить и закрыть"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnExit = new QPushButton(QStringLiteral("Закрыть без сохранения"), this);
  btnExit->setObjectName(QStringLiteral("btnExit"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  RzToolButton4 = helpButton(this, "RzToolButton4", "Sale");
  for (QPushButton* b : {btnOk, btnExit, btnCancel}) {
    // Without this, Enter in an input field could press one of these buttons and close the window.
    b->setAutoDefault(false);
    toolbar->addWidget(b);
  }
  toolbar->addStretch();
  toolbar->addWidget(RzToolButton4);
  layout->addLayout(toolbar);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  for (const TPageInfo& p : kPages) {
    auto* page = new QWidget(PageControl);
    page->setObjectName(QString::fromLatin1(p.Name));
    PageControl->addTab(page, QString::fromUtf8(p.Caption));
  }
  layout->addWidget(PageControl);
  buildMainPage(PageControl->widget(kMain));
  buildStatusPage(PageControl->widget(kStatus));

  m_pays = new TSalePaysPage(*this, m_db, m_session, PageControl->widget(kPays));
  m_docs = new TSaleDocsPage(*this, m_db, m_session, PageControl->widget(kDocs));
  m_persons = new TSalePersonsPage(*this, m_db, m_session, PageControl->widget(kFaces));
  m_expenses = new TSaleExpensesPage(*this, m_db, m_session, PageControl->widget(kExpenses));
  m_relations = new TSaleRelationsPage(*this, m_db, m_session, PageControl->widget(kRelations));
  m_params = new TSaleParamsPage(*this, m_db, m_session, PageControl->widget(kParams));
  m_files = new TSaleFilesPage(*this, m_db, m_session, PageControl->widget(kFiles));

  connect(btnOk, &QPushButton::clicked, this, &TfmSaleEditor::btnOkClick);
  connect(btnExit, &QPushButton::clicked, this, &TfmSaleEditor::btnExitClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmSaleEditor::btnCancelClick);
  connect(PageControl, &QTabWidget::currentChanged, this, &TfmSaleEditor::pageChanged);
  // Runs after all pages are built so that the search also finds their help buttons; tool buttons
  // without a key are left to their own handlers.
  for (QToolButton* b : findChildren<QToolButton*>())
    if (!HelpKey::Of(b).isEmpty()) connect(b, &QToolButton::clicked, this, &TfmSaleEditor::helpClicked);
  // Runs on typing as well as on setValue from code, so SetTotals updates the labels too. While
  // the window is hidden, as in PrepareHidden, only the total label follows and no debt is
  // computed.
  connect(textSumm, &QDoubleSpinBox::valueChanged, this, [this] {
    m_pays->ShowTotal(QStringLiteral("Сумма продажи: ") + textSumm->text());
    if (isVisible()) RefreshDebt();
  });
}

TfmSaleEditor::~TfmSaleEditor() {
}

bool TfmSaleEditor::ShowHelpStart() { return Host && Host->ShowHelpStart(); }

void TfmSaleEditor::buildMainPage(QWidget* page) {
  auto* form = new QFormLayout(page);
  textNumber = new QSpinBox(page);
  textNumber->setObjectName(QStringLiteral("textNumber"));
  // The spin box clamps to this range, so a value set from code outside it would show as the
  // nearest limit.
  textNumber->setRange(0, 999999999);
  cbDate = new TDateEdit(page);
  cbDate->setObjectName(QStringLiteral("cbDate"));
  cbCurrency = new QComboBox(page);
  cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
  cbCurrency->setEditable(true);
  HelpKey::Set(cbCurrency, QStringLiteral("16"));
  textSumm = money(page, "textSumm");
  textSummNDS = money(page, "textSummNDS");
  textSummNoDiscount = money(page, "textSummNoDiscount");
  mmNote = new QPlainTextEdit(page);
  mmNote->setObjectName(QStringLiteral("mmNote"));
  const auto row = [&](const char* name, const char* caption, QWidget* field) {
    auto* label = new QLabel(QString::fromUtf8(caption), page);
    label->setObjectName(QString::fromLatin1(name));
    form->addRow(label, field);
  };
  row("cxLabel1", "Номер:", textNumber);
  row("cxLabel2", "Дата открытия:", cbDate);
  row("cxLabel9", "Валюта:", cbCurrency);
  row("cxLabel10", "Итоговая сумма продажи:", textSumm);
  row("cxLabel3", "Итоговая сумма НДС:", textSummNDS);
  row("cxLabel11", "Сумма без скидки:", textSummNoDiscount);
  row("cxLabel14", "Комментарий:", mmNote);
  // The lines page gets the form layout as well as the page, since it shares this tab with the
  // fields above instead of having a tab of its own.
  m_lines = new TSaleLinesPage(*this, m_db, m_session, page, form);
  // The list is read when it drops down; a typed quote is not taken.
  cbCurrency->installEventFilter(this);
  // textEdited fires for user input only, so the correction made inside the handler does not call
  // it again. Pasting US'D, for example, leaves USD.
  connect(cbCurrency->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.contains(QLatin1Char('\''))) cbCurrency->setEditText(QString(t).remove(QLatin1Char('\'')));
  });
}

void TfmSaleEditor::buildStatusPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  rgCloseState1 = new QGroupBox(QStringLiteral("Текущий статус"), page);
  rgCloseState1->setObjectName(QStringLiteral("rgCloseState1"));
  auto* grid = new QGridLayout(rgCloseState1);
  // Left column from the top: R0, R8, R1, R2; right: R3 … R7.
  const int left[] = {0, 8, 1, 2};
  // Radios keeps the order of the status table, and RadioOfCode and CodeOfRadio translate between
  // an index in it and the stored code. The grid below only changes where the buttons are placed,
  // not their index.
  for (const auto& s : SaleStatus::Table()) {
    auto* r = new QRadioButton(QString::fromUtf8(s.Caption), rgCloseState1);
    r->setObjectName(QString::fromLatin1(s.Radio));
    Radios.push_back(r);
    // clicked comes from the user only; code that checks a button must update the tab caption
    // itself, as CheckStatus and checkRadio do.
    connect(r, &QRadioButton::clicked, this, &TfmSaleEditor::updateStatusCaption);
  }
  // With i = 1 this places Radios[8] in row 1 of the left column. The loop after it places
  // Radios[5] in row 5 - 3 = 2 of the right column. Together they need nine entries in the table.
  for (int i = 0; i < 4; ++i) grid->addWidget(Radios[left[i]], i, 0);
  for (int i = 3; i <= 7; ++i) grid->addWidget(Radios[i], i - 3, 1);
  layout->addWidget(rgCloseState1);

  auto* row = new QHBoxLayout;
  auto* shipmentLabel = new QLabel(QStringLiteral("Дата отгрузки"), page);
  shipmentLabel->setObjectName(QStringLiteral("cxLabel8"));
  row->addWidget(shipmentLabel);
  textDateShipment = new TDateEdit(page);
  textDateShipment->setObjectName(QStringLiteral("textDateShipment"));
  row->addWidget(textDateShipment);
  row->addStretch();
  row->addWidget(helpButton(page, "RzToolButton15", "SaleStatus"));
  layout->addLayout(row);
  textCloseDate = new TDateEdit(page);
  textCloseDate->setObjectName(QStringLiteral("textCloseDate"));
  // Hidden, yet still in use: loadRow fills the close date and close result, and SaveSale sends
  // both back, so the stored values survive an edit.
  textCloseDate->hide();
  cbCloseResult = new QComboBox(page);
  cbCloseResult->setObjectName(QStringLiteral("cbCloseResult"));
  cbCloseResult->addItems({QString(), QStringLiteral("Оплата"), QStringLiteral("Отказ")});
  cbCloseResult->hide();

  auto* about = new QPlainTextEdit(page);
  about->setReadOnly(true);
  about->setPlainText(QStringList{
      QStringLiteral("Параметр “статус продажи” не является обязательным. Его рекомендуется использовать для "
                     "условной классификации продаж по различным статусам (всего 9). Если по "),
      QStringLiteral("продажам фиксируется “текущий статус”, то далее в программе можно строить полезные "
                     "отчеты с фильтрацией и сортировкой по статусам в модулях “Продажи/документы” и "),
      QStringLiteral("“Отчеты”. Например, простая классификация по статусам продажи может включать учет трех "
                     "статусов:"),
      QString(),
      QStringLiteral("- “Заинтересованность” - этап обработки предварительного запроса (заявки), без "
                     "формирования счета;"),
      QStringLiteral("- “Открыта” - выставлен счет и ожидается оплата;"),
      QStringLiteral("- “Закрыта” - произведена оплата и сделку (продажу) можно считать закрытой."),
  }.join(QLatin1Char('\n')));
  layout->addWidget(about);
  PaySumLbl = new QLabel(page);
  PaySumLbl->setObjectName(QStringLiteral("PaySumLbl"));
  layout->addWidget(PaySumLbl);
  auto* commentLabel = new QLabel(QStringLiteral("Комментарий к статусу:"), page);
  commentLabel->setObjectName(QStringLiteral("cxLabel7"));
  layout->addWidget(commentLabel);
  commentStatus = new QPlainTextEdit(page);
  commentStatus->setObjectName(QStringLiteral("commentStatus"));
  layout->addWidget(commentStatus);
}

// ------------------------------------------------------------------ opening

void TfmSaleEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The role rows and hover help are installed once per window, at its first showing, while
  // FormShow below runs at every showing.
  if (!m_rightsApplied) {
    RoleRights::Apply(this, QStringLiteral("saleEditor"), m_session);
    // Every page's controls exist by now, also those other parts of the window
    // add; the dialogs the editor owns keep their own topics.
    auto* hover = new THoverHelp(this);
    hover->ShowTopic = [this](int topic, bool) {
      if (Host) Host->ShowQuickHelp(topic);
    };
    hover->Install(PageControl, HoverHelp::SaleEditorTopics());
    m_rightsApplied = true;
  }
  FormShow();
}

// Loads the sale for one opening. The order is binding: old locks are released first, opening
// rights are applied, the row is loaded so that Tag is valid, the pages open by that Tag, and the
// sale's own lock comes last because it records which controls it found enabled.
void TfmSaleEditor::FormShow() {
  m_leaving = false;
  // What an earlier opening locked comes back before the pages load, which
  // set their commands by what they show.
  releaseSaleRights();
  // Must follow the release, which enables whatever it had locked; the other way round, a command
  // barred by these rights could come back on.
  applyOpeningRights();
  if (Host) Host->ShowQuickHelp(kOpeningTopic);
  ExpensesSum = 0;
  // A Tag of 0 means a new sale without asking the database. A Tag whose row has gone is treated
  // the same way.
  const bool exists =
      Tag != 0 && m_db->Scalar(QStringLiteral("SELECT f_Id FROM Sales WHERE f_Id = @0"), {Tag}).isValid();
  if (!exists) {
    if (m_session.IsGuest()) {
      // A guest creates nothing: the window closes at once.
      Saved = false;
      // Queued because the window is still inside its show event; it closes once control is back
      // in the event loop.
      QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
      return;
    }
    prepareNew();
  } else {
    loadRow();
  }
  m_lines->OpenLines();
  m_pays->OpenPays();
  m_docs->OpenDocs();
  m_persons->OpenPersons();
  // The client's menu is built only for a known client and otherwise cleared, so that nothing
  // stays from the sale shown before. The call with 0 below is made in both cases.
  if (ClientId)
    m_persons->BuildPersonMenus(ClientId);
  else
    m_persons->ClearClientMenu();
  m_persons->BuildPersonMenus(0);
  // A user who may change the sale keeps its stored debt in step with its
  // stored total and payments; anyone else writes nothing by opening it.
  if (SaleRights::MayChangeSale(*m_db, m_session, Tag)) SaleStore::StoreDebt(*m_db, Tag);
  RefreshDebt();
  m_expenses->OpenExpenses();
  m_expenses->ExpensesTotal();
  m_files->OpenFiles();
  m_params->LoadSaleParams();
  m_relations->OpenRelations();
  // A start page outside the valid range falls back to the main page.
  PageControl->setCurrentIndex(StartPage > 0 && StartPage < kPageCount ? StartPage : kMain);
  // Called by hand because the tab widget sends no change signal when the index is already
  // current, and the page's help would then not appear.
  pageChanged(PageControl->currentIndex());
  applySaleRights();
  // Reset last, so that closing without a save gives Rejected even if the previous opening ended
  // with a save.
  Saved = false;
}

// Creates the row at once rather than on save, because the pages load and store by the sale's id.
// This is why btnCancelClick has to take the row back.
void TfmSaleEditor::prepareNew() {
  try {
    const auto created = SaleStore::CreateSale(*m_db, m_session, ClientId, DefaultDate);
    Tag = int(created.SaleId);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить продажу: ") + e.Message);
    QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    return;
  }
  IsNew = true;
  m_lines->ResetDiscount();
  loadRow();
  // Set again because loadRow clears the flag. Without it, cancelling would leave the created sale
  // in the database.
  IsNew = true;
}

// Fills the fields from the row named by Tag and marks the sale as existing. It touches only this
// window's own fields; the pages load separately.
void TfmSaleEditor::loadRow() {
  TDataSet q(m_db);
  q.SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Currency) AS f_CurrencyName "
      "FROM Sales WHERE f_Id = @0");
  q.Params = {Tag};
  q.Open();
  // A missing value gives a null date, which is what the date fields receive.
  const auto date = [&](const char* field) {
    const QVariant v = q.Value(QString::fromLatin1(field));
    return v.isValid() ? SqlDialect::ParseDateTime(v.toString()).date() : QDate();
  };
  textNumber->setValue(int(q.Value(QStringLiteral("f_Number")).toLongLong()));
  cbDate->setValue(date("f_Date"));
  cbCurrency->clear();
  cbCurrency->setEditText(q.Value(QStringLiteral("f_CurrencyName")).toString());
  // The totals as they are owed: a total an earlier version kept with
  // fractions of a kopeck reads as its lines print it. Nothing is written.
  const SaleStore::TStoredTotals totals = SaleStore::StoredTotals(*m_db, Tag);
  textSumm->setValue(totals.Summ);
  textSummNDS->setValue(totals.SummNDS);
  textSummNoDiscount->setValue(totals.SummNoDiscount);
  mmNote->setPlainText(q.Value(QStringLiteral("f_Note")).toString());
  m_storedStatusName = q.Value(QStringLiteral("f_StatusText")).toString();
  // The status name kept in the row is passed along for the tab caption; a status chosen later
  // gets its caption from the code alone.
  checkRadio(int(q.Value(QStringLiteral("f_CloseState")).toLongLong()), m_storedStatusName);
  commentStatus->setPlainText(q.Value(QStringLiteral("f_statusComment")).toString());
  textCloseDate->setValue(date("f_CloseDate"));
  // The list has indexes 0 to 2, and -1 means no choice. A stored 5 is therefore shown as 2, and a
  // stored -3 as -1.
  cbCloseResult->setCurrentIndex(std::clamp(int(q.Value(QStringLiteral("f_CloseResult")).toLongLong()), -1, 2));
  textDateShipment->setValue(date("f_DateShipment"));
  IsNew = false;
  // Needed even though the total's signal does the same: setValue sends nothing when the new total
  // equals the one already shown.
  m_pays->ShowTotal(QStringLiteral("Сумма продажи: ") + textSumm->text());
}

// A control that the role's rows of this window disable.
static bool disabledByRole(const QString& control, const TSession& session) {
  // A rule counts only if it names this window and this control, has the effect Disable, and its
  // condition holds for the session. Rules with other effects are passed over.
  for (const TRightRule& r : RoleRights::Rules())
    if (QLatin1String(r.Window) == QLatin1String("saleEditor") && control == QLatin1String(r.Control) &&
        r.Effect == TRightEffect::Disable && RoleRights::Holds(r.When, session))
      return true;
  return false;
}

// Sets the commands that depend on the user rather than on the sale. It runs at each opening, so
// it repeats the role check to avoid enabling what the role rows disabled at the first showing.
void TfmSaleEditor::applyOpeningRights() {
  const TSession& session = m_session;
  // The extra-parameter commands follow the user's prohibition flag, and never
  // come back where the role's rows took them away.
  for (const char* name : {"btnAddOtherType", "btnDeleteOtherType", "editOtherBtn"}) {
    const QString control = QString::fromLatin1(name);
    // Despite its name, CanDopSale works as a prohibition: when it is true, these buttons go off.
    if (auto* w = findChild<QWidget*>(control)) w->setEnabled(!session.CanDopSale && !disabledByRole(control, session));
  }
  // Template editing: an administrator always, anyone else with the template right.
  if (auto* w = findChild<QWidget*>(QStringLiteral("RzToolButton10")))
    if (!session.IsAdmin())
      w->setEnabled(session.MayDeleteTemplates && !disabledByRole(QStringLiteral("RzToolButton10"), session));
}

// Answers from the result of the last applySaleRights and does not ask the database again. It
// warns the user itself, so callers just return on false.
bool TfmSaleEditor::RequireChange() {
  if (m_mayChange) return true;
  TPrompter::Instance().Warning(kNoRightsText);
  return false;
}

// Undoes exactly what applySaleRights recorded. The lists hold guarded pointers, so a control
// destroyed in the meantime is skipped. Calling it with empty lists only resets m_mayChange.
void TfmSaleEditor::releaseSaleRights() {
  for (const QPointer<QWidget>& w : std::as_const(m_lockedOff))
    if (w) w->setEnabled(true);
  for (const QPointer<QWidget>& w : std::as_const(m_lockedReadOnly)) {
    if (auto* grid = qobject_cast<TPropertyGrid*>(w.data())) grid->SetReadOnly(false);
    else if (w) w->setProperty("readOnly", false);
  }
  m_lockedOff.clear();
  m_lockedReadOnly.clear();
  m_mayChange = true;
}

// Locks the window when the user may not change this sale. Only controls that are usable at this
// moment are locked and recorded, so a control already disabled by a role or by its page stays
// disabled after the release. btnExit and btnCancel are not in the lists, which leaves the user a
// way out.
void TfmSaleEditor::applySaleRights() {
  releaseSaleRights();
  m_mayChange = SaleRights::MayChangeSale(*m_db, m_session, Tag);
  if (m_mayChange) return;
  // The fields show their values and take no typing; the commands that change
  // the sale, its lines, payments, expenses, persons, documents, relations,
  // parameters and files are disabled. Viewing, printing and saving a file
  // to disk stay.
  QList<QWidget*> fields = {textNumber, textSumm, textSummNDS, textSummNoDiscount, mmNote, commentStatus};
  fields << m_lines->Fields() << m_expenses->Fields() << m_relations->Fields() << m_params->Fields();
  for (QWidget* w : std::as_const(fields)) {
    if (!w) continue;
    // Three ways to lock, tried in this order: a property grid has its own switch, a widget with a
    // readOnly property keeps its text selectable, and anything else is disabled. Each kind goes
    // into the list that releaseSaleRights knows how to undo.
    if (auto* grid = qobject_cast<TPropertyGrid*>(w)) {
      if (grid->IsReadOnly()) continue;
      grid->SetReadOnly(true);
      m_lockedReadOnly << grid;
    } else if (w->property("readOnly").isValid()) {
      if (w->property("readOnly").toBool()) continue;
      w->setProperty("readOnly", true);
      m_lockedReadOnly << w;
    } else if (w->isEnabled()) {
      w->setEnabled(false);
      m_lockedOff << w;
    }
  }
  QList<QWidget*> commands = {btnOk, cbDate, cbCurrency, rgCloseState1, textDateShipment};
  commands << m_lines->Commands() << m_pays->Commands() << m_expenses->Commands() << m_persons->Commands()
           << m_docs->Commands() << m_relations->Commands() << m_params->Commands() << m_files->Commands();
  for (QWidget* w : std::as_const(commands)) {
    if (!w || !w->isEnabled()) continue;
    w->setEnabled(false);
    m_lockedOff << w;
  }
}

// Loads a sale without showing the window, for callers that need its values, lines and documents.
// It returns false and leaves Tag and ClientId untouched when the sale does not exist. Payments,
// persons, files, parameters and relations are not opened here.
bool TfmSaleEditor::PrepareHidden(qint64 saleId, qint64 clientId) {
  if (!m_db->Scalar(QStringLiteral("SELECT f_Id FROM Sales WHERE f_Id = @0"), {saleId}).isValid()) return false;
  Tag = int(saleId);
  ClientId = clientId;
  releaseSaleRights();
  loadRow();
  m_lines->OpenLines();
  // The expenses page stays unopened on this path, so the sum is read directly.
  ExpensesSum = SaleExtras::ExpensesTotal(*m_db, Tag);
  m_docs->OpenDocs();
  applySaleRights();
  return true;
}

QString TfmSaleEditor::SaleNumberText() const { return textNumber->text(); }

QString TfmSaleEditor::SaleDateText() const { return cbDate->text(); }

QString TfmSaleEditor::CurrencyText() const { return cbCurrency->currentText(); }

double TfmSaleEditor::Total() const { return textSumm->value(); }

QString TfmSaleEditor::TotalText() const { return textSumm->text(); }

double TfmSaleEditor::TotalNds() const { return textSummNDS->value(); }

QString TfmSaleEditor::TotalNdsText() const { return textSummNDS->text(); }

double TfmSaleEditor::TotalNoDiscount() const { return textSummNoDiscount->value(); }

// Changing the total also refreshes the total label and, in a visible window, the debt, through
// the handler set in the constructor. Nothing is stored.
void TfmSaleEditor::SetTotals(double summ, double nds, double noDiscount) {
  textSumm->setValue(summ);
  textSummNDS->setValue(nds);
  textSummNoDiscount->setValue(noDiscount);
}

// The code must map to an existing radio button, because the index is used without a check. The
// caption is updated by hand since setChecked does not send clicked.
void TfmSaleEditor::CheckStatus(int code) {
  Radios[SaleStatus::RadioOfCode(code)]->setChecked(true);
  updateStatusCaption();
}

void TfmSaleEditor::ShowPage(TPage page) { PageControl->setCurrentIndex(page); }

void TfmSaleEditor::SetPageCaption(TPage page, const QString& caption) { PageControl->setTabText(page, caption); }

void TfmSaleEditor::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !m_session.IsGuest()) event->acceptProposedAction();
}

void TfmSaleEditor::dropEvent(QDropEvent* event) {
  QStringList paths;
  // Links that are not local files are dropped from the list. The paths are copied into the queued
  // call because the event no longer exists when that call runs.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  // The drop is finished before anything is asked.
  QMetaObject::invokeMethod(this, [this, paths] { m_files->AddDroppedFile(paths); }, Qt::QueuedConnection);
}

void TfmSaleEditor::checkRadio(int code, const QString& storedName) {
  const int radio = SaleStatus::RadioOfCode(code);
  for (int i = 0; i < Radios.size(); ++i) {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // each button is set. This allows a state with no button checked when the code has none, and
    // clears the choice of the sale shown before.
    Radios[i]->setAutoExclusive(false);
    Radios[i]->setChecked(i == radio);
    Radios[i]->setAutoExclusive(true);
  }
  PageControl->setTabText(kStatus, SaleStatus::PageCaption(code, storedName));
}

// Gives -1 when no button is checked; SaveSale passes that on as the status code, and
// updateStatusCaption then leaves the caption alone.
int TfmSaleEditor::checkedCode() const {
  for (int i = 0; i < Radios.size(); ++i)
    if (Radios[i]->isChecked()) return SaleStatus::CodeOfRadio(i);
  return -1;
}

void TfmSaleEditor::updateStatusCaption() {
  const int code = checkedCode();
  if (code >= 0) PageControl->setTabText(kStatus, SaleStatus::PageCaption(code));
}

bool TfmSaleEditor::eventFilter(QObject* watched, QEvent* event) {
  // The currency list is read before it drops down, by the mouse or the keyboard.
  if (watched == cbCurrency) {
    // The event still goes on to the combo box after the fill, so the list that drops down is the
    // fresh one. F4, Alt+Down and Alt+Up are the keys that open it.
    if (event->type() == QEvent::MouseButtonPress) fillCurrencies();
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F4 ||
          ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && (key->modifiers() & Qt::AltModifier)))
        fillCurrencies();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfmSaleEditor::fillCurrencies() {
  // Clearing the list also clears the edit text, so the typed currency is kept and put back.
  // Signals are blocked so that no listener sees the empty state in between.
  const QString typed = cbCurrency->currentText();
  cbCurrency->blockSignals(true);
  cbCurrency->clear();
  for (const auto& item : Collections::Values(*m_db, 16)) cbCurrency->addItem(item.Name);
  cbCurrency->setEditText(typed);
  cbCurrency->blockSignals(false);
}

// ------------------------------------------------------------------ saving

bool TfmSaleEditor::SaveSale() {
  setFocus();  // a value still being typed is committed
  SaleStore::TSaleInput in;
  in.ClientId = ClientId;
  in.Number = QString::number(textNumber->value());
  in.Date = cbDate->text();
  in.Currency = cbCurrency->currentText();
  in.Summ = textSumm->value();
  in.SummNDS = textSummNDS->value();
  in.SummNoDiscount = textSummNoDiscount->value();
  in.ExpensesSum = ExpensesSum;
  in.Note = mmNote->toPlainText();
  in.StatusCode = checkedCode();
  in.CloseResult = cbCloseResult->currentIndex();
  in.CloseDate = textCloseDate->text();
  in.DateShipment = textDateShipment->text();
  in.StatusComment = commentStatus->toPlainText();
  in.IsNew = IsNew;
  in.Paid = PaidSum();
  SaleStore::TSaveResult r;
  try {
    r = SaleStore::SaveSale(*m_db, m_session, Tag, in);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить продажу: ") + e.Message);
    return false;
  }
  if (!r.Saved) {
    TPrompter::Instance().Warning(r.Error);
    return false;
  }
  Tag = int(r.SaleId);
  cbCloseResult->setCurrentIndex(r.CloseResult);
  Saved = true;
  return true;
}

double TfmSaleEditor::PaidSum() { return SaleStore::PaidSum(*m_db, Tag); }

int TfmSaleEditor::NextSaleNumber() { return SaleStore::NextSaleNumber(*m_db, ClientId); }

void TfmSaleEditor::TouchClient() { SaleStore::TouchClient(*m_db, ClientId); }

void TfmSaleEditor::RefreshDebt() {
  // Without a sale id there are no payments to compare with.
  if (!Tag) return;
  // The labels follow the total as typed; the stored debt follows only the
  // stored total and payments.
  SaleStore::TDebt d;
  try {
    d = SaleStore::Debt(*m_db, Tag, textSumm->value());
  } catch (const TMoneyError&) {
    // An amount that cannot be computed leaves the previous labels standing; this runs while the
    // user types, so no message is shown.
    return;
  }
  PaySumLbl->setText(QStringLiteral("Сумма оплаты: ") + Money::Text(d.Paid));
  m_pays->ShowDebt(QStringLiteral("Долг: ") + Money::Text(d.Debt), QStringLiteral("Оплачено: ") + Money::Text(d.Paid));
}

// ------------------------------------------------------------------ ways out

void TfmSaleEditor::btnOkClick() {
  if (!RequireChange()) return;
  if (!SaveSale()) return;
  try {
    // A refused list value keeps the editor open with the typed text.
    if (!m_params->SaveSaleParams()) return;
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message);
    return;
  }
  TouchClient();
  finish();
}

void TfmSaleEditor::btnExitClick() { finish(); }

// For a new sale, asks first and then removes the row made by prepareNew; a "no" or a failed
// removal keeps the window open. An existing sale closes without a question, and its unsaved field
// values are dropped.
void TfmSaleEditor::btnCancelClick() {
  if (IsNew && !m_session.IsGuest()) {
    if (!TPrompter::Instance().AskYesNo(QStringLiteral("При отмене все изменения будут потеряны. Продолжить?")))
      return;
    try {
      SaleStore::CancelNewSale(*m_db, Tag);
    } catch (const TAppError& e) {
      TPrompter::Instance().Error(e.Message);
      return;
    }
  }
  Saved = false;
  finish();
}

void TfmSaleEditor::finish() {
  // Set before closing so that done and closeEvent let the window go without asking. It stays set
  // until FormShow clears it at the next opening.
  m_leaving = true;
  // Calls the base class directly, since this class's own done is meant for closes that come from
  // outside.
  QDialog::done(Saved ? QDialog::Accepted : QDialog::Rejected);
  // What the caller passed holds for one opening only.
  PageControl->setCurrentIndex(kMain);
  StartPage = 0;
  DefaultDate.clear();
}

void TfmSaleEditor::reject() { btnCancelClick(); }  // Esc

void TfmSaleEditor::done(int result) {
  if (!m_leaving) {
    // The title-bar close and other closes from outside ask first.
    QCloseEvent e;
    closeEvent(&e);
    if (!e.isAccepted()) return;
    if (!m_leaving) finish();
    return;
  }
  QDialog::done(result);
}

void TfmSaleEditor::closeEvent(QCloseEvent* event) {
  // Who may not change the sale has nothing to save: no question.
  if (m_leaving || !m_mayChange || m_session.IsGuest()) {
    event->accept();
    if (!m_leaving) finish();
    return;
  }
  // Ignored before asking, because the save may fail or the user may stay. When the answer does
  // lead out, finish closes the window itself.
  event->ignore();
  // 1 saves and closes, -1 goes the way of the cancel button, which for a new sale asks once more,
  // and any other answer keeps the window open.
  switch (TPrompter::Instance().AskYesNoCancel(QStringLiteral("Сохранить изменения?"))) {
    case 1:
      btnOkClick();
      break;
    case -1:
      btnCancelClick();
      break;
    default:
      break;
  }
}

void TfmSaleEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    btnCancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ------------------------------------------------------------------ help

void TfmSaleEditor::pageChanged(int index) {
  // The tab widget reports -1 when it has no current page. A page with topic 0, such as
  // "Исполнители", requests nothing.
  if (index < 0 || index >= kPageCount) return;
  const int topic = kPages[index].Topic;
  if (topic && Host) Host->ShowQuickHelp(topic);
}

// Serves all help buttons through sender(), so it works only as a slot; called directly, it finds
// no button and does nothing.
void TfmSaleEditor::helpClicked() {
  if (Host) {
    if (const auto* b = qobject_cast<QAbstractButton*>(sender())) Host->OpenHelpKey(HelpKey::Of(b));
  }
}
