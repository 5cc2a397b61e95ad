/*
 * Lists the recorded changes of a period in a grid, exports that list to Excel and clears the
 * journal for an administrator. One query, owned by the window, feeds the grid; btnRefreshClick is
 * the place that opens it, and the first show, the export and the clear all go through that
 * method. AddEntry works apart from this: it writes straight to the journal and touches neither
 * the query nor the grid.
 */
#include "THistoryJournal.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "Errors.h"
#include "Journal.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TDateEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "UsersAdmin.h"

// The query is created in the initialiser list, so the grid can be bound to it here while it is
// still closed. No rows are read until btnRefreshClick runs.
THistoryJournal::THistoryJournal(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session), m_query(std::make_unique<TDataSet>(connection)) {
  setObjectName(QStringLiteral("HistoryJournal"));
  setWindowTitle(QStringLiteral("Журнал изменений"));

  dateFrom = new TDateEdit(this);
  dateFrom->setObjectName(QStringLiteral("dateFrom"));
  dateTo = new TDateEdit(this);
  dateTo->setObjectName(QStringLiteral("dateTo"));
  btnRefresh = new QPushButton(QStringLiteral("Обновить"), this);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnExport = new QPushButton(QStringLiteral("Экспорт MS Excel"), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnClear = new QPushButton(QStringLiteral("Удалить историю изменений"), this);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  // Push buttons in a dialog are auto-default, so Enter in a date field could press one of them,
  // even the one that clears the journal.
  for (QPushButton* b : {btnRefresh, btnExport, btnClear, btnClose}) b->setAutoDefault(false);

  grid = new TGrid(this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->SetDataSet(m_query.get());
  grid->SetCaption(QStringLiteral("f_Login"), QStringLiteral("Пользователь"));
  grid->SetCaption(QStringLiteral("f_dateTime"), QStringLiteral("Дата/Время"));
  grid->SetCaption(QStringLiteral("f_type"), QStringLiteral("Тип"));
  grid->SetCaption(QStringLiteral("f_Text"), QStringLiteral("Изменение"));
  grid->SetColumnVisible(QStringLiteral("f_id"), false);
  grid->Model()->SetDateFormat(QStringLiteral("f_dateTime"), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  grid->View()->horizontalHeader()->setStretchLastSection(true);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Период с"), this));
  top->addWidget(dateFrom);
  top->addWidget(new QLabel(QStringLiteral("по"), this));
  top->addWidget(dateTo);
  top->addWidget(btnRefresh);
  top->addStretch();
  top->addWidget(btnExport);
  top->addWidget(btnClear);
  top->addWidget(btnClose);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid, 1);
  resize(960, 600);

  connect(btnRefresh, &QPushButton::clicked, this, &THistoryJournal::btnRefreshClick);
  connect(btnExport, &QPushButton::clicked, this, &THistoryJournal::btnExportClick);
  connect(btnClear, &QPushButton::clicked, this, &THistoryJournal::btnClearClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Members are destroyed before the QDialog base deletes its child widgets. The grid therefore
// outlives m_query for a moment and must not keep a pointer to it.
THistoryJournal::~THistoryJournal() {
  // The grid lets go of the query before the query goes.
  grid->SetDataSet(nullptr);
}

// An open list does not show the new line until the next refresh.
void THistoryJournal::AddEntry(const QString& kind, int objectId, const QString& text) {
  Journal::AddEntry(*m_connection, m_session.UserId, kind, objectId, text);
}

void THistoryJournal::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored, and must not count as a new opening.
  if (!event->spontaneous()) FormShow();
}

// An empty dateFrom marks a window that has not been loaded yet, since btnRefreshClick writes the
// period back into the edits. The clear button is decided anew each time from the session's
// current rights.
void THistoryJournal::FormShow() {
  btnClear->setVisible(m_session.IsAdmin());
  // Later shows keep the period and the last list.
  if (dateFrom->isNull()) btnRefreshClick();
}

void THistoryJournal::btnRefreshClick() {
  QDate from = dateFrom->value();
  QDate to = dateTo->value();
  // Both dates go in as variables that the call can fill or change. They are then written back, so
  // the edits show the very period that is queried.
  Journal::DefaultPeriod(from, to);
  dateFrom->setValue(from);
  dateTo->setValue(to);
  Journal::OpenPeriod(*m_query, from, to);
  // Widths follow the texts; the sentence takes the rest of the width.
  for (const char* field : {"f_Login", "f_dateTime", "f_type"}) {
    // The columns are looked up after the query is opened, and a field that is not found gives a
    // negative index and is skipped.
    const int column = grid->Model()->FieldColumn(QString::fromLatin1(field));
    if (column >= 0) grid->View()->resizeColumnToContents(column);
  }
}

void THistoryJournal::btnExportClick() {
  QString path = TPrompter::Instance().SaveFileName(QString(), QStringLiteral("Журнал изменений.xlsx"),
                                                    QStringLiteral("Excel (*.xlsx)"));
  if (path.isEmpty()) return;
  // The suffix is compared without regard to case: "a.XLSX" stays as it is, while "a.xls" becomes
  // "a.xls.xlsx".
  if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
    path += QStringLiteral(".xlsx");
  // The export can be called before the window was ever shown; the list is then loaded first, with
  // the default period.
  if (!m_query->Active()) btnRefreshClick();
  try {
    // An application error during the export becomes a warning and the window stays usable. Other
    // exception types pass through.
    grid->ExportToExcel(path, QStringLiteral("Журнал изменений"));
  } catch (const TAppError& e) {
    TUtility::Warning(e.Text());
  }
}

// CheckAdmin answers with the text of the refusal, and an empty text means the command may go on.
// The rights are tested before the question, so a user without them is not asked to confirm.
void THistoryJournal::btnClearClick() {
  // The button shows for administrators only; the command itself checks too.
  if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить историю изменений?"))) return;
  Journal::Clear(*m_connection, m_session);
  // Reads the same period again, so the grid does not go on showing rows from before the clear.
  btnRefreshClick();
}
