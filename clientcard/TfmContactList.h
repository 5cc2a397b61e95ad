#pragma once
#include <QDialog>

#include "ProgramHelp.h"

class QPushButton;
class TConnection;
class TDataSet;
class TGrid;

// "Список контактов": picks one contact of a client. Set ClientId, run
// exec(), read SelectedContactId (0 when none was chosen).
class TfmContactList : public QDialog {
  Q_OBJECT
public:
  explicit TfmContactList(TConnection* connection = nullptr, QWidget* parent = nullptr);

  qint64 ClientId = 0;
  qint64 SelectedContactId = 0;
  // F1 shows the help's start page this way (set by the window that opens this one).
  ProgramHelp::TStartPage OpenHelpStart;

  void LoadContacts();
  void btnOkClick();

  TGrid* grid;
  TDataSet* query;
  QPushButton* btnOk;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TConnection* m_connection;
};
