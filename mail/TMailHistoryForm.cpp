/*
 * Shows the recorded mailings in four grids, each with its own query, and turns the buttons into
 * calls to MailRun or to the mailer. The queries are created without a connection, so
 * SetConnection has to come before OpenLists can read anything; showing the window then opens all
 * four lists. A command takes its row from one fixed grid, whichever tab is in front. Deleting,
 * pausing, stopping and resuming end by reopening the lists, because a mailing may then belong to
 * another tab.
 */
#include "TMailHistoryForm.h"
#include "Guarded.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "MailRun.h"
#include "TConnection.h"
#include "FileOpener.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TmailerForm.h"
#include "HelpKey.h"

namespace {

// One opener is shared by all history windows. It is created on the first call, and while it is
// empty the export falls back to FileOpener.
std::function<bool(const QString&)>& fileOpener() {
  static std::function<bool(const QString&)> opener;
  return opener;
}

// Rows of a paused mailing on a yellow background.
class PausedRowDelegate : public QStyledItemDelegate {
public:
  // The grid is the Qt parent and so deletes the delegate; setItemDelegate does not take
  // ownership.
  PausedRowDelegate(TGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    TDataSet* ds = m_grid->DataSet();
    // The painted row is a position in the grid's model, while RawAt needs the row of the dataset,
    // so it is translated first. A negative result has no record behind it and keeps the normal
    // background.
    const int row = m_grid->Model()->SourceRow(index.row());
    const int state = ds ? ds->FieldIndex(QStringLiteral("f_state")) : -1;
    if (row >= 0 && state >= 0 && ds->RawAt(row, state).toString() == MailRun::kStatePaused)
      option->backgroundBrush = QBrush(Qt::yellow);
  }

private:
  TGrid* m_grid;
};

// Lays a label over the grid's viewport that is visible only while the grid has no rows. It lets
// mouse events through, so clicks and the context menu still reach the grid beneath.
void showEmptyText(TGrid* grid) {
  auto* label = new QLabel(QStringLiteral("<Нет данных для отображения>"), grid->View()->viewport());
  label->setObjectName(QStringLiteral("emptyText"));
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  const auto update = [grid, label] {
    label->resize(grid->View()->viewport()->size().width(), 40);
    label->setVisible(grid->RowCount() == 0);
  };
  // The signal comes from the model the view has at this moment, so this must run after the grid
  // is set up; a model given to the view later would not update the label. Using the label as
  // context ends the connection when the label is destroyed.
  QObject::connect(grid->View()->model(), &QAbstractItemModel::modelReset, label, update);
  update();
}

}  // namespace

void TMailHistoryForm::SetFileOpener(std::function<bool(const QString&)> opener) { fileOpener() = std::move(opener); }

// The session is kept by reference and must outlive the window. The mailer may be null: the
// handlers test it before each use.
TMailHistoryForm::TMailHistoryForm(TmailerForm* mailer, TSession& session, QWidget* parent)
    : QDialog(parent), Mailer(mailer), m_session(session) {
  setObjectName(QStringLiteral("MailHistoryForm"));
  setWindowTitle(QStringLiteral("История рассылки"));
  setWindowFlags(windowFlags() | Qt::Tool);
  resize(1024, 447);
  auto* layout = new QVBoxLayout(this);
  HistoryTab = new QTabWidget(this);
  HistoryTab->setObjectName(QStringLiteral("HistoryTab"));
  layout->addWidget(HistoryTab, 1);
  // The query and grid parameters are references to the member pointers, so one call both builds a
  // tab and fills the members that the rest of the class uses.
  const auto tab = [this](const char* name, const QString& caption, TDataSet*& query, TGrid*& grid, const char* gridName) {
    auto* page = new QWidget(HistoryTab);
    page->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    query = new TDataSet(nullptr, this);
    grid = new TGrid(page);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetDataSet(query);
    grid->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->addWidget(grid);
    HistoryTab->addTab(page, caption);
    showEmptyText(grid);
    return page;
  };
  AllSendings = tab("AllSendings", QStringLiteral("Все рассылки"), AllQuery, view, "view");
  CompleteSendings = tab("CompleteSendings", QStringLiteral("Завершённые рассылки"), CompletedQuery, Complete, "Complete");
  ActiveSendings = tab("ActiveSendings", QStringLiteral("Активные рассылки"), ActiveQuery, vActive, "vActive");
  PausedSendings = tab("PausedSendings", QStringLiteral("Рассылки на паузе"), PausedQuery, vPause, "vPause");
  // Only the list of all mailings gets the delegate, since there paused rows stand among the
  // others.
  view->View()->setItemDelegate(new PausedRowDelegate(view));

  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  const auto tool = [this, bar](const char* name, const QString& text) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    bar->addWidget(b);
    return b;
  };
  btnStartt = tool("btnStartt", QStringLiteral("Запустить"));
  btnPause = tool("btnPause", QStringLiteral("Пауза"));
  btnStop = tool("btnStop", QStringLiteral("Остановить"));
  deleteBtn = tool("deleteBtn", QStringLiteral("Удалить запись"));
  RzToolButton4 = tool("RzToolButton4", QStringLiteral("?"));
  HelpKey::Set(RzToolButton4, QStringLiteral("MailHistory"));
  bar->addStretch();
  exportBtn = tool("exportBtn", QStringLiteral("Экспорт в MS Excel"));

  send = new QMenu(this);
  send->setObjectName(QStringLiteral("send"));
  StartSend = send->addAction(QStringLiteral("Запустить рассылку"));
  StartSend->setObjectName(QStringLiteral("StartSend"));
  vPause->View()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(vPause->View(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { send->exec(vPause->View()->viewport()->mapToGlobal(at)); });

  const auto on = [this](QToolButton* b, void (TMailHistoryForm::*f)()) {
    connect(b, &QToolButton::clicked, this, [this, f] { Guarded([&] { (this->*f)(); }); });
  };
  on(btnStartt, &TMailHistoryForm::btnStarttClick);
  on(btnPause, &TMailHistoryForm::btnPauseClick);
  on(btnStop, &TMailHistoryForm::btnStopClick);
  on(deleteBtn, &TMailHistoryForm::deleteBtnClick);
  on(exportBtn, &TMailHistoryForm::exportBtnClick);
  connect(StartSend, &QAction::triggered, this, [this] { Guarded([&] { StartSendClick(); }); });
  connect(RzToolButton4, &QToolButton::clicked, this, [this] {
    if (Mailer && Mailer->ShowButtonHelp) Mailer->ShowButtonHelp(HelpKey::Of(RzToolButton4));
  });
  // tabBarClicked reports the user's clicks, including one on the tab already open, and stays
  // silent when code switches the tab.
  connect(HistoryTab, &QTabWidget::tabBarClicked, this, [this] { Guarded([&] { HistoryTabTabClick(); }); });
}

TMailHistoryForm::~TMailHistoryForm() = default;

// The queries are closed before they change connection and stay closed until OpenLists runs. With
// a null connection OpenLists and the commands return without doing anything.
void TMailHistoryForm::SetConnection(TConnection* db) {
  m_db = db;
  for (TDataSet* q : {AllQuery, CompletedQuery, ActiveQuery, PausedQuery}) {
    q->Close();
    q->SetConnection(db);
  }
}

// The lists are read again at each showing, so a window that was hidden and shown again does not
// keep old states.
void TMailHistoryForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([&] { OpenLists(); });
}

void TMailHistoryForm::OpenLists() {
  if (!m_db) return;
  // A run whose program ended in the middle shows as interrupted, under "Пауза".
  MailRun::MarkInterrupted(*m_db);
  const struct {
    TDataSet* query;
    TGrid* grid;
    QString sql;
  } lists[] = {{AllQuery, view, MailRun::AllSql()},
               {CompletedQuery, Complete, MailRun::CompletedSql()},
               {ActiveQuery, vActive, MailRun::ActiveSql()},
               {PausedQuery, vPause, MailRun::PausedSql()}};
  for (const auto& l : lists) {
    TGrid* g = l.grid;
    // The row the user stands on stays current when it is still listed.
    const QVariant current = l.query->Active() ? g->CurrentKey() : QVariant();
    l.query->SQL = l.sql;
    l.query->Open();
    const bool first = g == view;
    g->SetCaption(QStringLiteral("f_date"), first ? QStringLiteral("Дата рассылки") : QStringLiteral("Дата"));
    g->SetCaption(QStringLiteral("f_template"), QStringLiteral("Шаблон письма"));
    g->SetCaption(QStringLiteral("f_address"), first ? QStringLiteral("Группа / адрес") : QStringLiteral("Группа/адрес"));
    g->SetCaption(QStringLiteral("NKolvo"), QStringLiteral("Количество неотправленных писем"));
    g->SetCaption(QStringLiteral("AKolvo"), QStringLiteral("Количество писем"));
    g->SetCaption(QStringLiteral("f_state"), QStringLiteral("Состояние"));
    g->SetCaption(QStringLiteral("f_descript"), QStringLiteral("Комментарий"));
    g->SetKeyField(QStringLiteral("f_id"));
    const QStringList order{QStringLiteral("f_date"), QStringLiteral("f_template"), QStringLiteral("f_address"),
                            QStringLiteral("NKolvo"), QStringLiteral("AKolvo"), QStringLiteral("f_state"),
                            QStringLiteral("f_descript")};
    // Columns outside the order list are only hidden. The commands still read f_id and f_task from
    // the dataset, so those fields must stay in the queries.
    for (int c = 0; c < g->ColumnCount(); ++c) {
      const QString f = g->ColumnField(c);
      g->SetColumnVisible(f, order.contains(f, Qt::CaseInsensitive));
    }
    // The position advances only for columns the list really has, so a missing one leaves no gap.
    // Without NKolvo, for example, f_date, f_template and f_address take 0, 1 and 2, and AKolvo
    // takes 3.
    int position = 0;
    for (const QString& f : order)
      if (g->ColumnPosition(f) >= 0) g->SetColumnPosition(f, position++);
    // The key was read before reopening and is used only if the grid has lost its current row.
    // When that record has left the list, as a mailing may after a pause, the first row becomes
    // current, so the commands have a row whenever the list is not empty.
    if (current.isValid() && g->CurrentRow() < 0) g->LocateKey(current);
    if (g->RowCount() > 0 && g->CurrentRow() < 0) g->SetCurrentRow(0);
  }
}

// No current row, no dataset, a row beyond the last record and an unknown field all give the same
// invalid value. Callers test the id with isValid before acting on it.
QVariant TMailHistoryForm::selected(TGrid* grid, const QString& field) {
  const int row = grid->CurrentRow();
  TDataSet* ds = grid->DataSet();
  if (row < 0 || !ds || row >= ds->RecordCount()) return {};
  const int column = ds->FieldIndex(field);
  return column < 0 ? QVariant() : ds->RawAt(row, column);
}

// Switching tabs needs no query here, because OpenLists fills all four lists together.
void TMailHistoryForm::HistoryTabTabClick() {
  if (Mailer) Mailer->PauseCount();
}

// The id comes from the grid of all mailings, so the command is refused on other tabs, where the
// user would be looking at a different selection. A guest is turned away without a message, but
// only after the tab check.
void TMailHistoryForm::deleteBtnClick() {
  if (!m_db) return;
  if (HistoryTab->currentWidget() != AllSendings) {
    TPrompter::Instance().Info(QStringLiteral("Удалить запись можно только на вкладке \"Все рассылки\"!"));
    return;
  }
  if (m_session.IsGuest()) return;
  const QVariant id = selected(view, QStringLiteral("f_id"));
  if (!id.isValid()) {
    TPrompter::Instance().Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  MailRun::DeleteHistory(*m_db, m_session, id.toLongLong());
  OpenLists();
  if (Mailer) Mailer->PauseCount();
}

// Exports the list of all mailings, whichever tab is open.
void TMailHistoryForm::exportBtnClick() {
  if (!m_db) return;
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Экспорт в MS Excel"), QStringLiteral("mailhistory.xlsx"),
                                                    QStringLiteral("Файл Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // The extension is compared without case and added when it differs: "list.XLSX" stays as it is,
  // while "list.xls" becomes "list.xls.xlsx".
  if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0) path += QStringLiteral(".xlsx");
  // The export can be called before the window was ever shown, when its query is not yet open.
  if (!AllQuery->Active()) OpenLists();
  view->ExportToExcel(path, QStringLiteral("История рассылки"));
  if (fileOpener()) fileOpener()(path);
  else FileOpener::OpenWrittenFile(path);
}

// Common path of pause and stop. The id, group and task are read before the question, so the
// answer applies to the mailing named in it even if the selection changes meanwhile.
void TMailHistoryForm::request(bool pause) {
  if (!m_db || m_session.IsGuest()) return;
  const QVariant id = selected(vActive, QStringLiteral("f_id"));
  if (!id.isValid()) return;
  const QString group = selected(vActive, QStringLiteral("f_address")).toString();
  const QString question = (pause ? QStringLiteral("Приостановить процесс рассылки для группы ")
                                  : QStringLiteral("Остановить процесс рассылки для группы ")) +
                           group + QLatin1Char('?');
  // The mailer's own run sends no letter while the question whether to pause it is open.
  const int task = selected(vActive, QStringLiteral("f_task")).toString().trimmed().toInt();
  if (pause && Mailer) Mailer->HoldRun(task, true);
  const bool yes = TPrompter::Instance().AskYesNo(question);
  if (yes && pause) MailRun::RequestPause(*m_db, m_session, id.toLongLong());
  if (yes && !pause) MailRun::RequestStop(*m_db, m_session, id.toLongLong());
  // The hold ends for either answer, otherwise a "no" would leave the run waiting. It ends only
  // after RequestPause has been called, so the held run cannot send a letter between the answer
  // and the request.
  if (pause && Mailer) Mailer->HoldRun(task, false);
  if (!yes) return;
  OpenLists();
}

void TMailHistoryForm::btnPauseClick() { request(true); }
void TMailHistoryForm::btnStopClick() { request(false); }

// Resumes the mailing selected on the paused tab, even when another tab is in front; the context
// menu of that tab comes here too. Without a selected row nothing happens, and a mailer that is
// already running is not given a second mailing.
void TMailHistoryForm::btnStarttClick() {
  if (!m_db || !Mailer || m_session.IsGuest()) return;
  const QVariant task = selected(vPause, QStringLiteral("f_task"));
  const QVariant id = selected(vPause, QStringLiteral("f_id"));
  if (!task.isValid() || !id.isValid()) return;
  if (Mailer->Running()) {
    TPrompter::Instance().Info(MailRun::kBusyText);
    return;
  }
  // sendToGroupItem_Click takes no arguments, so the mailing to resume is handed over in these two
  // members, which must be set before the call.
  Mailer->ResumeTaskId = task.toString().toInt();
  Mailer->ResumeHistoryId = int(id.toLongLong());
  Mailer->OpenQueries();
  Mailer->sendToGroupItem_Click();
  Mailer->PauseCount();
  OpenLists();
}
