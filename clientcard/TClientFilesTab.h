#pragma once
#include <QWidget>

struct TSession;
class QLabel;
class TToolBar;
class QToolButton;
class TclientEditorForm;
class TConnection;
class TDataSet;
class TGrid;

// The "Файлы" tab of a client card: the client's files and links, adding a
// file or a link, opening one with the desktop's program, saving a file to
// disk and deleting an entry.
class TClientFilesTab : public QWidget {
  Q_OBJECT
public:
  TClientFilesTab(TclientEditorForm* card, TSession& session);

  static TClientFilesTab* Of(const TclientEditorForm* card);

  void LoadFiles();
  // Adds the file at path with its description (also for files dropped on
  // the main window); false when nothing was added, after saying why.
  bool AddFile(const QString& path, const QString& description);

  void fileAddButtonClick();
  void RzToolButton16Click();
  void fileOpenButtonClick();
  void fileSaveButtonClick();
  void fileDeleteButtonClick();

  TToolBar* RzToolbar4;
  QToolButton *fileAddButton, *RzToolButton16, *fileOpenButton, *fileSaveButton, *fileDeleteButton;
  TGrid* cxGrid2;
  TDataSet* fileQuery;
  QLabel* dropLabel;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool hasRows() const;
  void reload(qint64 current);
  TConnection& db() const;

  TclientEditorForm* m_card;
  TSession& m_session;
};
