#pragma once
#include <QColor>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>
#include <vector>

#include "ClientRegistry.h"

struct TSession;
class QLabel;
class QMenu;
class TConnection;
class TDataSet;
class TGrid;
class TMainForm;
class TStagedOpen;

// "Список клиентов": the clients visible to the current user (all, one
// group, a folder with its subfolders, or a search result) with one column
// per extra client parameter, rows coloured by the age of the last relation.
// Docked into the main window's clients page for the whole run.
class TclientListForm : public QWidget {
  Q_OBJECT
public:
  TclientListForm(TMainForm* main, TSession& session, QWidget* parent = nullptr);
  ~TclientListForm() override;

  void SetConnection(TConnection* connection);
  TConnection* Connection() const { return m_db; }

  TDataSet* clientListQuery;
  TGrid* listGrid;
  QLabel* emptyLabel;  // "<Нет данных для отображения>"

  // Row to return to after a reload or a refused card change (its client number).
  QVariant Bookmark;
  int CurrentGroup = 0;
  TClientCondition CurrentCondition;
  int CurrentFolder = 0;
  // "|" and the client number of each selected row.
  QString SelectedIds;

  // Hooks of the client card and of the main window's commands.
  // Shows a client in the embedded card; false when the card kept its client.
  std::function<bool(int clientId)> ShowClientCard;
  // Opens a client in a card tab of its own (caption: the short name).
  std::function<void(int clientId, const QString& caption)> OpenClientCard;
  // The embedded card goes to its first page (before a delete).
  std::function<void()> ShowCardFirstPage;
  // The main window's delete command (Delete key); without it the list deletes.
  std::function<void()> DeleteCommand;
  // The folder tree follows the client found by a search.
  std::function<void(int clientId)> FolderFollows;

  void LoadClients(int group, const TClientCondition& condition = {});
  void LoadFolderClients(int folder);
  // Reads the list again in its mode, keeping the current row.
  void Reload();
  QString FolderWithSubfolderIds(const QString& folder);
  QString BuildParamColumns();
  void Search(const QString& keyword, int mode);
  // Opens a composed statement (a detailed filter) in the list. The
  // statement is tried first: one the database refuses throws TDbError and
  // leaves the list as it was.
  void OpenStatement(const QString& sql);
  void ShowClient(int clientId);
  void LocateClient(int clientId);
  void OpenClient();
  void DeleteSelectedClients();

  // The list shows its first rows at once and reads the rest in the
  // background (see TStagedOpen); how many come first.
  int FirstRows = 200;
  // Whether every client of the list is read; blocks until it is.
  bool Complete() const;
  void WaitComplete();
  // The number of clients of the list, known before all of them are read.
  int ClientCount() const;

  // The client number of the current row, 0 when the list is empty.
  int CurrentClientId() const;
  int RowCount() const;
  // Client numbers of the selected rows (the current row when none is selected).
  QList<qint64> SelectedClientIds() const;

  // Runs `job` once, just after the list is next painted (at once when the
  // list is not on screen): what the first screen does not need waits for it.
  void AfterNextPaint(std::function<void()> job);

  // The colour of a row by the date of its last relation: invalid for none,
  // else #E7FAE8 under 15 days, #FEFDE2 from 15 to 30, #FFEAEA above.
  static QColor RelationColour(const QVariant& lastRelation);

public slots:
  void listGridDBTableView1CellClick();
  void listGridDBTableView1SelectionChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void open(const QString& sql, const QString& countSql, const QVariantList& values, const QString& firstSql = {},
            const TStagedOpen::TWholeRead& whole = {});
  void loaded();
  // The count statement of a load, or none where the read itself counts.
  QString countStatement(const QString& sql) const;
  void arrangeColumns();
  // The number of clients in the status pane; without `wait` a number still
  // being counted shows when it comes (see showPendingStatus).
  void setStatus(bool wait = false) const;
  void showPendingStatus();
  void showWait(bool show, const QString& text);
  bool clientsPageShown() const;

  TMainForm* m_main;
  TSession& m_session;
  TConnection* m_db = nullptr;
  QVector<TParamColumn> m_params;
  QStringList m_dateFields;  // computed columns that hold dates as text
  QList<int> m_arrangedParams;  // parameter ids the columns were last arranged for
  bool m_arranged = false;
  TStagedOpen* m_loader;
  std::vector<std::function<void()>> m_afterPaint;  // jobs waiting for the next paint
  mutable bool m_statusPending = false;  // the status pane waits for the count
  QVariant m_keyBeforeLoad;  // the row to keep when the whole list comes in
};
