// The search bar above the client list, the detailed filters of the client
// list and of the sales, and the free report of the reports tab.
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "Log.h"
#include "CardToolButton.h"
#include "PageWidgets.h"
#include "ClientRegistry.h"
#include "TClientGroupsBar.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainReportsPage.h"
#include "Errors.h"
#include "TDataSet.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "TfmFreeReport.h"
#include "TFlowLayout.h"

namespace {

// The position in this array is the mode number: BuildClientFilters fills the box in this order,
// and the searches hand the chosen index on to ClientList->Search. "Наименование" is 1, for
// example, and is the preselected one. A new entry put in the middle would shift the number of
// every entry after it, so the order here and the numbers Search understands must change together.
const char* const kFilterModes[] = {"ИНН",     "Наименование", "Тип",      "ФИО контакта",     "E-mail",
                                    "Телефон", "Область",      "Населенный пункт", "Вид деятельности",
                                    "Пользователь отношения"};

// Swallows keys: every key of the mode box, Tab of the key-word edit (Enter
// there runs the search).
class TFilterKeys : public QObject {
public:
  TFilterKeys(TMainClientsPage* page, QLineEdit* edit, QComboBox* mode)
      : QObject(page), m_page(page), m_edit(edit), m_mode(mode) {}

protected:
  // Returning true ends the event here, false lets the widget handle it as usual. Only key presses
  // are ever swallowed; ShortcutOverride passes through for both widgets.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The mode can't be changed by typing or by the arrow keys while the closed box has the focus,
    // so a stray key starts no search in another mode.
    if (watched == m_mode) return event->type() == QEvent::KeyPress;
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return true;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Calls the slot directly and not through the button, so Enter works even while
        // execfilterBtn is disabled during the typing pause.
        m_page->execfilterBtnClick();
        return true;
      }
    }
    return false;
  }

private:
  TMainClientsPage* m_page;
  QLineEdit* m_edit;
  QComboBox* m_mode;
};

}  // namespace


// Needs clientleftPanel with its layout and an existing GroupsBar, so the constructor calls it
// after BuildClientRegistry. The widgets get their starting values before the signals are
// connected, so that setting them up starts no search.
void TMainClientsPage::BuildClientFilters() {
  auto* bar = new QWidget(clientleftPanel);
  bar->setObjectName(QStringLiteral("filterBar"));
  auto* row = new TFlowLayout(bar);  // wraps on a narrow screen
  noFilterBtn = MakeToolButton(bar, "noFilterBtn", QStringLiteral("X"), QStringLiteral("Отменить фильтр"));
  execfilterBtn = MakeToolButton(bar, "execfilterBtn", QStringLiteral("Найти"), QStringLiteral("Выполнить поиск"));
  autosearch = new QCheckBox(QStringLiteral("Авто"), bar);
  autosearch->setObjectName(QStringLiteral("autosearch"));
  autosearch->setToolTip(QStringLiteral("Автопоиск после нажатия клавиши"));
  autosearch->setChecked(true);
  edtClientFilter = new QLineEdit(bar);
  edtClientFilter->setObjectName(QStringLiteral("edtClientFilter"));
  edtClientFilter->setToolTip(QStringLiteral("Ключевое слово для поиска клиента или группы клиентов"));
  cbFilterMode = new QComboBox(bar);
  cbFilterMode->setObjectName(QStringLiteral("cbFilterMode"));
  cbFilterMode->setToolTip(QStringLiteral("Тип параметра для поиска клиента или группы клиентов"));
  for (const char* m : kFilterModes) cbFilterMode->addItem(QString::fromUtf8(m));
  cbFilterMode->setMaxVisibleItems(15);
  cbFilterMode->setCurrentIndex(1);
  // Tab skips the box; it takes the focus by a click only.
  cbFilterMode->setFocusPolicy(Qt::ClickFocus);
  cbFilterMode->view()->setMinimumWidth(200);
  noFilterBtn2 = MakeToolButton(bar, "noFilterBtn2", QStringLiteral("Применён фильтр"), QStringLiteral("Отменить фильтр"));
  noFilterBtn2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  noFilterBtn2->hide();
  ComplexFilter = new QPushButton(QStringLiteral("Подробный фильтр"), bar);
  ComplexFilter->setObjectName(QStringLiteral("ComplexFilter"));
  ComplexFilter->setToolTip(QStringLiteral("Более сложный фильтр для поиска клиентов по нескольким параметрам"));
  ComplexFilter->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{noFilterBtn, execfilterBtn, autosearch, edtClientFilter, cbFilterMode,
                                                    noFilterBtn2, ComplexFilter})
    row->addWidget(w);
  // Index 0 puts the bar above the groups pane and the list, which BuildClientRegistry has already
  // added to this layout.
  if (auto* box = qobject_cast<QBoxLayout*>(clientleftPanel->layout())) box->insertWidget(0, bar);

  searchTimer = new QTimer(this);
  searchTimer->setObjectName(QStringLiteral("searchTimer"));
  // Each start() on a running timer begins the interval anew, so a burst of keys ends in one
  // timeout, 500 ms after the last of them.
  searchTimer->setSingleShot(true);
  searchTimer->setInterval(500);
  connect(searchTimer, &QTimer::timeout, this, &TMainClientsPage::searchTimer_Timer);
  connect(edtClientFilter, &QLineEdit::textChanged, this, &TMainClientsPage::edtClientFilterChange);
  connect(execfilterBtn, &QToolButton::clicked, this, &TMainClientsPage::execfilterBtnClick);
  // activated comes only from the user's choice, also when the same item is picked again;
  // setCurrentIndex in code doesn't send it.
  connect(cbFilterMode, &QComboBox::activated, this, &TMainClientsPage::cbFilterModeSelect);
  connect(noFilterBtn, &QToolButton::clicked, this, &TMainClientsPage::noFilterBtnClick);
  connect(noFilterBtn2, &QToolButton::clicked, this, &TMainClientsPage::noFilterBtnClick);
  connect(ComplexFilter, &QPushButton::clicked, this, &TMainClientsPage::ComplexFilterClick);
  auto* keys = new TFilterKeys(this, edtClientFilter, cbFilterMode);
  edtClientFilter->installEventFilter(keys);
  cbFilterMode->installEventFilter(keys);

  // A group shown from the groups bar empties the key word.
  GroupsBar->ClearSearchText = [this] {
    // Without the blocker, clear() would call edtClientFilterChange and start the timer, and the
    // search for an empty word would then replace the group just shown.
    const QSignalBlocker block(edtClientFilter);
    edtClientFilter->clear();
    searchTimer->stop();
    // Typing disables this button until the timer fires. As the timer has just been stopped, the
    // button has to be enabled here or it would stay grey.
    execfilterBtn->setEnabled(true);
    noFilterBtn2->hide();
    FilterOn = false;
  };
}

// Runs on every change of the key word. It doesn't search by itself: it keeps the filter state and
// leaves the search to searchTimer_Timer.
void TMainClientsPage::edtClientFilterChange() {
  const QString text = edtClientFilter->text();
  // Only the first character of a filter stores the row count. With 120 clients listed, typing
  // "аб" stores 120 at "а"; at "б" FilterOn is already set, so the count of a narrowed list can't
  // overwrite it.
  if (!text.isEmpty() && !FilterOn) {
    FilterOn = true;
    ClientsBeforeFilter = ClientList->ClientCount();
  }
  // Started for an emptied word too, so with the automatic search on, deleting the text also leads
  // to a search, with an empty key word.
  searchTimer->start();
  execfilterBtn->setEnabled(false);
  if (text.isEmpty()) {
    noFilterBtn2->hide();
    FilterOn = false;
  } else {
    noFilterBtn2->show();
  }
}

// End of the typing pause. With the automatic search off or without a connection it only gives the
// search button back.
void TMainClientsPage::searchTimer_Timer() {
  execfilterBtn->setEnabled(true);
  if (autosearch->isChecked() && ClientList->Connection()) {
    ClientList->Search(edtClientFilter->text(), cbFilterMode->currentIndex());
    edtClientFilter->setFocus();
    // Leaves the cursor after the last character with nothing selected, so that the next key
    // extends the word and doesn't replace it.
    edtClientFilter->end(false);
  }
  searchTimer->stop();
}

void TMainClientsPage::execfilterBtnClick() {
  if (!ClientList->Connection()) return;
  ClientList->Search(edtClientFilter->text(), cbFilterMode->currentIndex());
}

void TMainClientsPage::cbFilterModeSelect() { execfilterBtnClick(); }

// Drops the key word and the detailed filter together. The order of the steps matters little to
// the list, but the timer must be stopped after the text is cleared, or a search still pending
// from earlier typing would run over the whole list.
void TMainClientsPage::noFilterBtnClick() {
  FilterOn = false;
  if (ClientList->Connection()) ClientList->LoadClients(0, {});
  {
    // The list is already whole: the emptied key word starts no search.
    const QSignalBlocker block(edtClientFilter);
    edtClientFilter->clear();
  }
  searchTimer->stop();
  execfilterBtn->setEnabled(true);
  noFilterBtn2->hide();
  // ComplexFilterClick reads this mark: if it stayed set, the next click there would cancel once
  // more and not open the builder.
  MarkFilterApplied(ComplexFilter, false);
}

// ---------------------------------------------------------------- detailed filters

TfmFreeReport* TMainClientsPage::FreeReportWindow() {
  // The window is made once and then kept with its contents. The hook is set along with it, so
  // until the first call FreeReportResultSql is empty, and the two access commands that depend on
  // it return without doing anything.
  if (!m_freeReport) {
    m_freeReport = new TfmFreeReport(m_session, &m_main);
    m_freeReport->Host = &m_main;
    FreeReportResultSql = [this] { return m_freeReport ? m_freeReport->ResultSql : QString(); };
  }
  // Passed at every call, not just at creation, so that the kept window works on the current
  // registry connection.
  m_freeReport->SetConnection(m_main.RegistryConnection());
  return m_freeReport;
}

// Runs the builder in filter mode and opens its statement in the client
// list; false when it was cancelled or the database refused the statement.
bool TMainClientsPage::applyDetailedFilter() {
  TfmFreeReport* builder = FreeReportWindow();
  // The same window serves the reports page, so the mode is set before each use and not assumed
  // from the last one.
  builder->SetReportMode(false);
  builder->resize(730, builder->height());
  if (builder->exec() != QDialog::Accepted) return false;
  // Taken before OpenStatement replaces the rows; afterwards the old count could no longer be read
  // from the list.
  const int before = ClientList->ClientCount();
  m_main.ShowWait(true, QStringLiteral("Выполнение..."));
  try {
    ClientList->OpenStatement(builder->ResultSql);
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Подробный фильтр клиентов не применён"), e.what());
    // The wait notice is taken down before the warning is shown. The filter state hasn't been
    // touched yet, so a refused statement leaves FilterOn and the stored count as they were.
    m_main.ShowWait(false, {});
    TUtility::Warning(e.Text());
    return false;
  }
  m_main.ShowWait(false, {});
  // A filter on top of a filter keeps the first count. If a key word narrowed 500 clients to 40
  // and the detailed filter then finds 12, before is 40, but ClientsBeforeFilter stays 500 and the
  // text below reads 500 / 12.
  if (!FilterOn) {
    FilterOn = true;
    ClientsBeforeFilter = before;
  }
  noFilterBtn2->show();
  m_main.textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(ClientsBeforeFilter) +
                    QStringLiteral(" / По фильтру: ") + QString::number(ClientList->ClientCount()));
  return true;
}

// Works as a switch: a second click takes the filter off. That goes through noFilterBtn and so
// through noFilterBtnClick, which also clears the mark.
void TMainClientsPage::ComplexFilterClick() {
  if (FilterApplied(ComplexFilter)) {
    noFilterBtn->click();
    return;
  }
  if (applyDetailedFilter()) MarkFilterApplied(ComplexFilter, true);
}

// The caller's list is changed only on success; after false it still holds what it held before.
bool TMainClientsPage::FilterClientsInDetail(QList<qint64>* listed) {
  if (!applyDetailedFilter()) return false;
  // The list has to be complete before the loop below counts and reads its rows.
  ClientList->WaitComplete();
  listed->clear();
  TDataSet* q = ClientList->clientListQuery;
  const int key = q->FieldIndex(QStringLiteral("f_internalId"));
  // Without the number column the loop doesn't run at all: the result is then an empty list
  // together with true.
  for (int r = 0; key >= 0 && r < q->RecordCount(); ++r) *listed << q->ValueAt(r, key).toLongLong();
  return true;
}

// Without a registry connection the result is an empty string, the same as when there are no
// parameters, so a caller can append it unchecked.
QString TMainClientsPage::SaleParamColumns() {
  TConnection* c = m_main.RegistryConnection();
  if (!c) return {};
  return ClientListSql::ParamColumns(ClientListSql::ParamTypes(*c, QStringLiteral("2")), ClientListSql::kSaleParamOwner);
}
