#pragma once
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class TConnection;
struct TSession;
class TDataSet;
class TDateEdit;
class TGrid;

// The history journal: AddEntry records a change; the window lists the
// changes of a period, exports them to Excel and lets an administrator clear the journal.
class THistoryJournal : public QDialog {
  Q_OBJECT
public:
  THistoryJournal(TConnection* connection, TSession& session, QWidget* parent = nullptr);
  ~THistoryJournal() override;

  // Appends one line for the logged-in user, stamped with the current time.
  void AddEntry(const QString& kind, int objectId, const QString& text);

  TDataSet* ListQuery() const { return m_query.get(); }

  TDateEdit* dateFrom;        // "Период с"
  TDateEdit* dateTo;          // "по"
  QPushButton* btnRefresh;    // "Обновить"
  QPushButton* btnExport;     // "Экспорт MS Excel"
  QPushButton* btnClear;      // "Удалить историю изменений"
  QPushButton* btnClose;      // "Закрыть"
  TGrid* grid;              // read-only: "Пользователь", "Дата/Время", "Тип", "Изменение"

public slots:
  void FormShow();
  void btnRefreshClick();
  void btnExportClick();
  void btnClearClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  TConnection* m_connection;
  TSession& m_session;
  std::unique_ptr<TDataSet> m_query;
};

