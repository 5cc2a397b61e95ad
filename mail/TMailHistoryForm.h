#pragma once
#include <QDialog>
#include <functional>

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
class TConnection;
struct TSession;
class TDataSet;
class TGrid;
class TmailerForm;

// "История рассылки": the recorded mailings on four tabs with their letter
// counts; delete a row, export the list, ask a running mailing to pause or
// stop, resume a paused one through the mailer.
class TMailHistoryForm : public QDialog {
  Q_OBJECT
public:
  TMailHistoryForm(TmailerForm* mailer, TSession& session, QWidget* parent = nullptr);
  ~TMailHistoryForm() override;
  void SetConnection(TConnection* db);

  // Opens a file this window wrote (the export); tests replace it.
  static void SetFileOpener(std::function<bool(const QString&)> opener);  // empty restores the default

  // (Re)opens the four lists.
  void OpenLists();

  void HistoryTabTabClick();
  void deleteBtnClick();
  void exportBtnClick();
  void btnPauseClick();
  void btnStopClick();
  void btnStarttClick();
  void StartSendClick() { btnStarttClick(); }

  TmailerForm* Mailer;
  QTabWidget* HistoryTab;
  QWidget *AllSendings, *CompleteSendings, *ActiveSendings, *PausedSendings;
  TDataSet *AllQuery, *CompletedQuery, *ActiveQuery, *PausedQuery;
  TGrid *view, *Complete, *vActive, *vPause;
  QToolButton *btnStartt, *btnPause, *btnStop, *deleteBtn, *RzToolButton4, *exportBtn;
  QMenu* send;
  QAction* StartSend;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The selected row's value of a field in a list; an invalid value when none.
  static QVariant selected(TGrid* grid, const QString& field);
  void request(bool pause);
  TConnection* m_db = nullptr;
  TSession& m_session;
};
