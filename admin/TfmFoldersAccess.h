#pragma once
#include <QDialog>
#include <QVector>

#include "ClientAccess.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TConnection;
struct TSession;

// "Доступ к папке": the rights of every user on a folder. Saving stores them
// for the folder and all its subfolders and rebuilds the openings of every
// client filed in them. Only an administrator may save.
class TfmFoldersAccess : public QDialog {
  Q_OBJECT
public:
  TfmFoldersAccess(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  int Tag = 0;         // the folder, set by the caller before showing
  QString FolderList;  // the folder and its subfolders, "3,7,12", made at show

  // Gives a client the stored rights of one folder (a client made in or
  // moved into the folder).
  void ApplyToClient(int folder, qint64 client);

  // The rights as the grid shows them.
  QVector<TFolderRight> Rights() const;

  QTableWidget* grid;  // "Пользователь", "Редактировать", "Просмотр"
  QPushButton* btnSave;
  QPushButton* btnCancel;
  QProgressBar* progressBar;
  QLabel* statusLabel;

public slots:
  void FormShow();
  void btnSaveClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void setStatus(const QString& text);
  TConnection* m_connection;
  TSession& m_session;
  QList<int> m_folders;
};

