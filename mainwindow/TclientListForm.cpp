/*
 * Shows the clients in a grid and keeps the client card in step with the current row. A load
 * builds its SQL from the parameter columns, the group, folder or condition and the user's access,
 * then passes through open to a staged loader that brings the first rows at once and the whole
 * list later. Bookmark carries the client number to return to, and an invalid one asks for the
 * first row. The Current... fields remember the last load for Reload. SetConnection must come
 * before any load.
 */
#include "TclientListForm.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "THoverHelp.h"
#include "Seams.h"
#include "SqlDialect.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TSession.h"
#include "TStagedOpen.h"
#include "TUtility.h"

namespace {

// Field is converted as Latin-1 and Caption as UTF-8, so a field name has to stay plain ASCII
// while a caption may be Russian.
struct TListColumn {
  const char* Field;
  const char* Caption;
};

// The columns of the list in their order; the parameter columns follow them.
const TListColumn kClientListColumns[] = {
    {"f_Name", "Полное наименование (ФИО)"},
    {"f_ShortName", "Краткое наименование (фамилия инициалы)"},
    {"f_INN", "ИНН"},
    {"f_relDate", "Посл. отношение"},
    {"f_CreateDate", "Дата создания"},
    {"f_vladelec", "Создан пользователем"},
    {"f_Phone", "Телефон"},
    {"f_Fax", "Факс"},
    {"f_Web", "Web адрес"},
    {"f_EMail", "E-Mail"},
    {"f_TypeName", "Тип"},
    {"f_ActivityName", "Вид деятельности"},
    {"f_NumEmployeeName", "Количество сотрудников"},
    {"f_HowKnowName", "Откуда узнали"},
    {"f_dopInfo", "Дополнительная информация"},
    {"f_UrFullAddress", "Юридический адрес"},
    {"f_FactFullAddress", "Фактический адрес"},
    {"f_CorrFullAddress", "Адрес для корреспонденции"},
    {"f_KPP", "КПП"},
    {"f_OKPO", "ОКПО"},
    {"f_PFR", "ПФР"},
    {"f_OKOPF", "ОКОПФ"},
    {"f_OGNR", "ОГРН"},
    {"f_OKATO", "ОКАТО"},
    {"f_FSS", "ФСС"},
    {"f_OKSF", "ОКСФ"},
    {"f_FOSM6", "ФОСМ6"},
    {"f_OKVED", "ОКВЭД"},
    {"f_RegOrg", "Рег. орган"},
    {"f_IssueDate", "Дата выдачи"},
    {"f_SerialNumber", "Серия, номер"},
    {"f_Comment", "Комментарий"},
    {"f_Instagram", "Instagram"},
    {"f_VKontakte", "VKontakte"},
    {"f_Facebook", "Facebook"},
    {"f_odnoklassniki", "Одноклассники"},
};

// Columns the list reads but never shows.
const char* const kHiddenColumns[] = {"f_Id", "f_InternalId", "f_folder", "f_sost"};

const QString kRelDate = QStringLiteral("f_relDate");

// Colours the rows by the age of the last relation and shows the computed
// date columns (which arrive as text) as dates.
class TClientRowDelegate : public QStyledItemDelegate {
public:
  // dateFields is borrowed, not copied: it must outlive the delegate, and later changes to the
  // list take effect without a new delegate.
  TClientRowDelegate(TGrid* grid, const QStringList* dateFields) : QStyledItemDelegate(grid), m_grid(grid), m_dateFields(dateFields) {}

protected:
  // The base call comes first because it fills the option that the rest overrides. The colour is
  // taken from the row's last relation, so every cell of a row gets the same one; a query without
  // that column leaves the rows uncoloured.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const TDataSetModel* model = m_grid->Model();
    const int relColumn = model->FieldColumn(kRelDate);
    if (relColumn >= 0) {
      const QColor c = TclientListForm::RelationColour(model->Value(index.row(), relColumn));
      if (c.isValid()) option->backgroundBrush = c;
    }
    const QString field = model->FieldName(index.column());
    for (const QString& f : *m_dateFields)
      if (f.compare(field, Qt::CaseInsensitive) == 0) {
        const QVariant v = model->Value(index.row(), index.column());
        // Only text is reformatted. A value that already has a date type keeps the text from the
        // base class, and so does text that does not parse as a date.
        if (v.typeId() == QMetaType::QString) {
          const QDateTime dt = SqlDialect::ParseDateTime(v.toString());
          if (dt.isValid()) option->text = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        }
        break;
      }
  }

private:
  TGrid* m_grid;
  const QStringList* m_dateFields;
};

}  // namespace

TclientListForm::TclientListForm(TMainForm* main, TSession& session, QWidget* parent)
    : QWidget(parent), m_main(main), m_session(session) {
  setObjectName(QStringLiteral("clientListForm"));
  setWindowTitle(QStringLiteral("Список клиентов"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  clientListQuery = new TDataSet(nullptr, this);
  clientListQuery->setObjectName(QStringLiteral("clientListQuery"));
  listGrid = new TGrid(this);
  listGrid->setObjectName(QStringLiteral("listGrid"));
  listGrid->View()->setObjectName(QStringLiteral("listGridDBTableView1"));
  layout->addWidget(listGrid);
  m_loader = new TStagedOpen(clientListQuery, this);
  // The key is saved just before the whole list replaces the first rows, as the user may have
  // moved since the load began. Bookmark stands in when no row is current. The handler loaded uses
  // this key to find the row again.
  connect(m_loader, &TStagedOpen::AboutToComplete, this, [this] {
    m_keyBeforeLoad = listGrid->CurrentKey().isValid() ? listGrid->CurrentKey() : Bookmark;
  });
  connect(m_loader, &TStagedOpen::Completed, this, &TclientListForm::loaded);
  connect(m_loader, &TStagedOpen::CountReady, this, &TclientListForm::showPendingStatus);
  connect(m_loader, &TStagedOpen::Failed, this, [](const QString& message) { TUtility::Warning(message); });
  listGrid->SetDataSet(clientListQuery);
  listGrid->SetKeyField(QStringLiteral("f_InternalId"));
  listGrid->SetMultiSelect(true);
  listGrid->SetRowsDraggable(true);
  listGrid->SetFilterRowVisible(true);
  listGrid->SetSummary(QStringLiteral("f_ShortName"), TGrid::TSummaryKind::Count);
  for (const TListColumn& c : kClientListColumns)
    listGrid->SetCaption(QString::fromLatin1(c.Field), QString::fromUtf8(c.Caption));
  m_dateFields = QStringList{kRelDate};
  // The delegate gets the address of m_dateFields, which BuildParamColumns replaces on each load,
  // so new date parameters are shown as dates without further steps.
  listGrid->View()->setItemDelegate(new TClientRowDelegate(listGrid, &m_dateFields));

  emptyLabel = new QLabel(QStringLiteral("<Нет данных для отображения>"), listGrid->View()->viewport());
  emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
  // Clicks pass through the label to the grid beneath it.
  emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  emptyLabel->move(8, 8);
  // The label follows the number of rows in the grid. It is brought up to date on a model reset
  // and also when rows are rearranged.
  const auto updateEmpty = [this] { emptyLabel->setVisible(listGrid->RowCount() == 0); };
  connect(listGrid->Model(), &QAbstractItemModel::modelReset, this, updateEmpty);
  connect(listGrid->Model(), &TDataSetModel::RowsRearranged, this, updateEmpty);

  connect(listGrid->View(), &QAbstractItemView::clicked, this, &TclientListForm::listGridDBTableView1CellClick);
  connect(listGrid, &TGrid::RowActivated, this, [this] { OpenClient(); });
  connect(listGrid, &TGrid::SelectionChanged, this, &TclientListForm::listGridDBTableView1SelectionChanged);
  // The view is watched for keys and its viewport for paint events, since a scroll area paints on
  // the viewport. eventFilter tells the two apart.
  listGrid->View()->installEventFilter(this);
  listGrid->View()->viewport()->installEventFilter(this);

  auto* hover = new THoverHelp(this);
  hover->ShowTopic = [this](int topic, bool) {
    if (m_main) m_main->ShowQuickHelp(topic);
  };
  hover->Bind(listGrid->View(), 3039);
}

TclientListForm::~TclientListForm() = default;

// The loads dereference m_db without a test, so a real connection has to be set before the first
// of them.
void TclientListForm::SetConnection(TConnection* connection) {
  m_db = connection;
  clientListQuery->SetConnection(connection);
}

// The distance counts in both directions, so a relation 10 days ahead is coloured like one 10 days
// back. Up to 14 days gives the light green, 15 to 30 the light yellow, and 31 or more the light
// red. A missing or unreadable date returns an invalid colour, which the delegate takes as no
// colouring.
QColor TclientListForm::RelationColour(const QVariant& lastRelation) {
  if (!lastRelation.isValid() || lastRelation.isNull()) return {};
  QDate date;
  if (lastRelation.typeId() == QMetaType::QDateTime) date = lastRelation.toDateTime().date();
  else if (lastRelation.typeId() == QMetaType::QDate) date = lastRelation.toDate();
  else date = SqlDialect::ParseDateTime(lastRelation.toString()).date();
  if (!date.isValid()) return {};
  const qint64 days = std::llabs(date.daysTo(Seams::Today()));
  if (days < 15) return QColor(0xE7, 0xFA, 0xE8);
  if (days <= 30) return QColor(0xFE, 0xFD, 0xE2);
  return QColor(0xFF, 0xEA, 0xEA);
}

// ---------------------------------------------------------------- loading

QString TclientListForm::BuildParamColumns() {
  // m_params is read afresh for every load, because arrangeColumns uses it after the open and must
  // see the same parameters as the SQL returned here.
  m_params = ClientListSql::ParamTypes(*m_db);
  QStringList dates{kRelDate};
  for (const TParamColumn& p : m_params) {
    const QString field = p.Field();
    listGrid->SetCaption(field, p.Name);
    // The flag is set to false as well as true, so a field whose type is no longer Float loses its
    // money format.
    listGrid->Model()->SetMoneyField(field, p.ValueType == QLatin1String("Float"));
    if (p.ValueType == QLatin1String("Date")) dates << field;
  }
  m_dateFields = dates;
  return ClientListSql::ParamColumns(m_params);
}

void TclientListForm::arrangeColumns() {
  QList<int> ids;
  for (const TParamColumn& p : m_params) ids << p.Id;
  // With the same parameters in the same order the layout is left alone, which keeps the widths
  // and positions the user has set; only the service columns are hidden again.
  if (m_arranged && ids == m_arrangedParams) {
    for (const char* f : kHiddenColumns) listGrid->SetColumnVisible(QString::fromLatin1(f), false);
    return;
  }
  // f_InternalId takes position 0, the 36 fixed columns take 1 to 36, and the first parameter
  // column lands on 37. When the parameters change from 3, 5 to 3, 5, 9, all columns are put back
  // in this order, but only 9 gets the starting width and visibility.
  int position = 0;
  listGrid->SetColumnPosition(QStringLiteral("f_InternalId"), position++);
  for (const TListColumn& c : kClientListColumns) listGrid->SetColumnPosition(QString::fromLatin1(c.Field), position++);
  for (const TParamColumn& p : m_params) {
    listGrid->SetColumnPosition(p.Field(), position++);
    if (!m_arrangedParams.contains(p.Id)) {
      listGrid->SetColumnWidth(p.Field(), 100);
      // A parameter without a name gives no visible column.
      listGrid->SetColumnVisible(p.Field(), !p.Name.isEmpty());
    }
  }
  for (const char* f : kHiddenColumns) listGrid->SetColumnVisible(QString::fromLatin1(f), false);
  m_arrangedParams = ids;
  m_arranged = true;
}

// A valid Bookmark is first refreshed from the current row, while an invalid one is left so,
// because Search and OpenStatement clear it to start at the top. After the open the row is looked
// up by its key, and when it is not among the rows read so far the first one becomes current.
void TclientListForm::open(const QString& sql, const QString& countSql, const QVariantList& values,
                           const QString& firstSql, const TStagedOpen::TWholeRead& whole) {
  // The row to come back to, by its client number.
  if (Bookmark.isValid()) Bookmark = listGrid->CurrentKey().isValid() ? listGrid->CurrentKey() : Bookmark;
  // While the rest of the rows are coming they are counted by their reader.
  m_loader->Open(sql, values, FirstRows, countSql, firstSql, whole);
  arrangeColumns();
  if (Bookmark.isValid() && listGrid->LocateKey(Bookmark)) return;
  if (listGrid->RowCount() > 0) listGrid->SetCurrentRow(listGrid->Model()->SourceRow(0));
}

// An empty result tells the loader to have no separate count statement.
QString TclientListForm::countStatement(const QString& sql) const {
  // A user's list is his own clients: they are counted as they are read,
  // instead of finding them twice.
  return m_session.IsAdmin() ? sql : QString();
}

void TclientListForm::loaded() {
  // The whole list replaces its first rows: the current row stays.
  if (!(m_keyBeforeLoad.isValid() && listGrid->LocateKey(m_keyBeforeLoad)) && listGrid->RowCount() > 0)
    listGrid->SetCurrentRow(listGrid->Model()->SourceRow(0));
  showPendingStatus();
}

bool TclientListForm::Complete() const { return m_loader->Complete(); }

void TclientListForm::WaitComplete() { m_loader->WaitComplete(); }

// The count and the pending status call each other: with a status pending, this runs
// setStatus(true), which calls back here for the number. The chain ends after one round, because
// setStatus clears m_statusPending before anything else.
int TclientListForm::ClientCount() const {
  if (!clientListQuery->Active()) return 0;
  const int count = int(m_loader->Count());
  // The status waiting for the number shows it now, before the caller's own text.
  if (m_statusPending) setStatus(true);
  return count;
}

void TclientListForm::setStatus(bool wait) const {
  m_statusPending = false;
  if (!m_main || !m_main->textSize) return;
  // The first screen does not wait for the count: the number shows when it comes.
  if (!wait && !m_loader->Counted()) {
    // The text is put off until the loader reports the count or completes; showPendingStatus then
    // writes it.
    m_statusPending = true;
    return;
  }
  m_main->textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(ClientCount()));
}

void TclientListForm::showPendingStatus() {
  if (!m_statusPending) return;
  // Another page's status is not overwritten; coming back the page writes its own.
  if (clientsPageShown()) setStatus(true);
  else m_statusPending = false;
}

void TclientListForm::showWait(bool show, const QString& text) {
  if (m_main) m_main->ShowWait(show, text);
}

// The group and condition are stored before the open so that Reload can repeat this load, and
// CurrentFolder is set to 0 because Reload would otherwise choose the folder. The condition's
// values travel separately from its SQL and are bound by the loader.
void TclientListForm::LoadClients(int group, const TClientCondition& condition) {
  showWait(true, QStringLiteral("Обновление списка клиентов"));
  CurrentGroup = group;
  CurrentCondition = condition;
  CurrentFolder = 0;
  const QString params = BuildParamColumns();
  const QString access = ClientVisibility::ClientListAccessCondition(*m_db, m_session);
  const QString sql = ClientListSql::ClientsStatement(params, group, condition.Sql, access);
  try {
    open(sql, countStatement(ClientListSql::ClientsCountStatement(group, condition.Sql, access)), condition.Values,
         ClientListSql::ClientsFirstRowsStatement(params, group, condition.Sql,
                                                  ClientVisibility::ClientAccessCondition(m_session)),
         ClientListSql::WholeRead(sql));
  } catch (...) {
    // The wait notice is taken down before the error goes on to the caller, as it would otherwise
    // stay on the screen.
    showWait(false, {});
    throw;
  }
  setStatus();
  showWait(false, {});
}

// Takes in the clients of all subfolders as well. Group and condition are cleared, so a folder
// list and a filtered list exclude each other, and no separate first-rows statement is given to
// open.
void TclientListForm::LoadFolderClients(int folder) {
  CurrentGroup = 0;
  CurrentCondition = {};
  CurrentFolder = folder;
  const QString ids = FolderWithSubfolderIds(QString::number(folder));
  const QString params = BuildParamColumns();
  const QString access = ClientVisibility::ClientListAccessCondition(*m_db, m_session);
  const QString sql = ClientListSql::FolderStatement(params, ids, access, ClientListSql::CanListFromAccess(*m_db, m_session));
  open(sql, countStatement(ClientListSql::FolderCountStatement(ids, access)), {}, {}, ClientListSql::WholeRead(sql));
  setStatus(true);  // the folder tree adds to this text at once
}

// Taking the current key when there is no Bookmark makes open return to the same client. With
// folder 7 shown, CurrentFolder is 7 and the folder is read again; with 0 the last group and
// condition are used. A list from OpenStatement is not remembered: all three fields are empty
// then, and the plain client list comes back.
void TclientListForm::Reload() {
  if (!Bookmark.isValid()) Bookmark = listGrid->CurrentKey();
  if (CurrentFolder != 0) LoadFolderClients(CurrentFolder);
  else LoadClients(CurrentGroup, CurrentCondition);
}

QString TclientListForm::FolderWithSubfolderIds(const QString& folder) {
  return ClientListSql::FolderWithSubfolderIds(*m_db, folder.toInt());
}

void TclientListForm::Search(const QString& keyword, int mode) {
  const TClientCondition condition = ClientListSql::SearchCondition(keyword, mode);
  showWait(true, QStringLiteral("Поиск"));
  // The search result starts on its first row.
  Bookmark = QVariant();
  // The search stays within the current group. Started from a folder list, it runs with group 0
  // and leaves the folder, since LoadClients resets CurrentFolder.
  LoadClients(CurrentGroup, condition);
  if (RowCount() > 0) {
    const int first = CurrentClientId();
    ShowClient(first);
    if (FolderFollows) FolderFollows(first);
  }
  // ClientCount is evaluated before setText runs, so a status still pending is written first and
  // this fuller text replaces it. It is not overwritten by the late count afterwards, as nothing
  // is pending any more.
  if (m_main && m_main->ClientsPage() && m_main->ClientsPage()->IsFiltered() && m_main->textSize)
    m_main->textSize->setText(QStringLiteral("Количество клиентов: ") + QString::number(m_main->ClientsPage()->CountBeforeFilter()) +
                              QStringLiteral(" / По фильтру: ") + QString::number(ClientCount()));
  showWait(false, {});
}

void TclientListForm::OpenStatement(const QString& sql) {
  const QString countSql = QStringLiteral("SELECT Count(*) FROM (") + sql + QStringLiteral(")");
  // The count runs first as a trial: a statement that cannot be executed fails here, before the
  // remembered state, the Bookmark and the rows on screen are touched.
  m_db->Scalar(countSql);
  CurrentGroup = 0;
  CurrentCondition = {};
  CurrentFolder = 0;
  Bookmark = QVariant();
  open(sql, countSql, {});
}

// ---------------------------------------------------------------- rows

int TclientListForm::RowCount() const { return clientListQuery->Active() ? clientListQuery->RecordCount() : 0; }

// 0 stands for no current client, and OpenClient relies on that.
int TclientListForm::CurrentClientId() const {
  const QVariant key = listGrid->CurrentKey();
  if (key.isValid()) return key.toInt();
  return 0;
}

QList<qint64> TclientListForm::SelectedClientIds() const {
  QList<qint64> ids;
  for (const QVariant& k : listGrid->SelectedKeys()) ids << k.toLongLong();
  // Without a selection the current row counts as selected, so commands work on a row reached by
  // keyboard too.
  if (ids.isEmpty() && listGrid->CurrentKey().isValid()) ids << listGrid->CurrentKey().toLongLong();
  return ids;
}

bool TclientListForm::clientsPageShown() const {
  return m_main && m_main->pageControl && m_main->pageControl->currentWidget() == m_main->clientTabSheet;
}

// The card may refuse the change of client by returning false. If Bookmark is 5 and the move to 8
// is refused, the list goes back to 5, or to the first row when 5 is no longer in it. An accepted
// change moves Bookmark on. Without a hook every change is accepted.
void TclientListForm::ShowClient(int clientId) {
  const bool accepted = ShowClientCard ? ShowClientCard(clientId) : true;
  if (accepted) {
    Bookmark = listGrid->CurrentKey();
  } else if (!(Bookmark.isValid() && listGrid->LocateKey(Bookmark)) && listGrid->RowCount() > 0) {
    listGrid->SetCurrentRow(listGrid->Model()->SourceRow(0));
  }
  if (clientsPageShown()) listGrid->View()->setFocus();
}

void TclientListForm::LocateClient(int clientId) {
  if (!listGrid->LocateKey(QVariant(clientId))) return;
  // Only the located row stays selected.
  listGrid->SelectRows({listGrid->CurrentRow()});
}

void TclientListForm::OpenClient() {
  if (RowCount() == 0) return;
  const int id = CurrentClientId();
  if (id == 0) return;
  if (OpenClientCard) OpenClientCard(id, clientListQuery->Value(QStringLiteral("f_ShortName")).toString());
}

void TclientListForm::DeleteSelectedClients() {
  const TSession& s = m_session;
  // The rows read in the background must not bring deleted clients back.
  WaitComplete();
  if (RowCount() == 0 || !ClientVisibility::MayChange(s)) return;
  // Refused before the question when the user may change none of them.
  TClientChange check;
  if (ClientDeletion::Editable(*m_db, s, SelectedClientIds(), check).isEmpty()) {
    if (check.AnyRefused()) TUtility::Warning(check.RefusedText(ClientDeletion::kRefusedHeading));
    return;
  }
  const QString name = clientListQuery->Value(QStringLiteral("f_Name")).toString();
  if (!TUtility::AskYesNo(QStringLiteral("Удалить клиента ") + name + QStringLiteral(" ?"))) return;
  // The card is moved to its first page after the user has agreed and before the clients are
  // deleted.
  if (ShowCardFirstPage) ShowCardFirstPage();
  const TClientChange change = ClientDeletion::DeleteClients(*m_db, s, SelectedClientIds());
  // The deleted rows leave the list without reading it again.
  const int keyColumn = clientListQuery->FieldIndex(QStringLiteral("f_InternalId"));
  // Only the clients really deleted are listed in Done, so refused ones keep their rows. With
  // three selected and one refused, two rows go and a warning follows. The inner loop stops at its
  // match, because deleting shifts the rows behind it.
  for (qint64 id : change.Done) {
    for (int row = 0; row < clientListQuery->RecordCount(); ++row)
      if (clientListQuery->ValueAt(row, keyColumn).toLongLong() == id) {
        clientListQuery->MoveTo(row);
        clientListQuery->Delete();  // the client row is already gone; this drops it from the list
        break;
      }
  }
  setStatus();
  if (change.AnyRefused()) TUtility::Warning(change.RefusedText(ClientDeletion::kRefusedHeading));
  // The row that is current after the deletion becomes the new Bookmark, the only selected row and
  // the client on the card. An emptied list leaves all of these as they were.
  if (RowCount() > 0) {
    if (!listGrid->CurrentKey().isValid()) listGrid->SetCurrentRow(listGrid->Model()->SourceRow(0));
    Bookmark = listGrid->CurrentKey();
    const int id = CurrentClientId();
    LocateClient(id);
    if (ShowClientCard) ShowClientCard(id);
  }
}

// ---------------------------------------------------------------- events

void TclientListForm::listGridDBTableView1CellClick() {
  if (RowCount() == 0) return;
  ShowClient(CurrentClientId());
}

// Each key is preceded by a bar, so clients 5 and 8 give "|5|8", and no selection gives an empty
// text.
void TclientListForm::listGridDBTableView1SelectionChanged() {
  QString ids;
  for (const QVariant& k : listGrid->SelectedKeys()) ids += QLatin1Char('|') + k.toString();
  SelectedIds = ids;
}

// An invisible viewport gets no paint event, so a job queued then would wait for an unknown time;
// it runs at once instead.
void TclientListForm::AfterNextPaint(std::function<void()> job) {
  if (!listGrid->View()->viewport()->isVisible()) {
    job();
    return;
  }
  m_afterPaint.push_back(std::move(job));
}

bool TclientListForm::eventFilter(QObject* watched, QEvent* event) {
  // A filter sees the event before the viewport handles it, hence the zero timer, which fires
  // after the painting. The exchange empties the queue, so a further paint does not run the jobs
  // twice, and a job that queues another one leaves it for the next paint.
  if (watched == listGrid->View()->viewport() && event->type() == QEvent::Paint && !m_afterPaint.empty()) {
    // The jobs run once this paint is done and on screen.
    QTimer::singleShot(0, this, [jobs = std::exchange(m_afterPaint, {})] {
      for (const auto& job : jobs) job();
    });
  }
  if (watched == listGrid->View()) {
    // The grid moves its row on the press, so by the release the current client is the new one and
    // the card can follow.
    if (event->type() == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Up || key == Qt::Key_Down) && RowCount() > 0) {
        ShowClient(CurrentClientId());
        listGrid->View()->setFocus();
      }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      // The hook takes over the whole command when it is set. Returning true afterwards keeps the
      // key from reaching the grid.
      if (DeleteCommand) DeleteCommand();
      else DeleteSelectedClients();
      listGrid->View()->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
