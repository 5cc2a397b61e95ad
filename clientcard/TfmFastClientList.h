#pragma once
#include <QDialog>

struct TSession;
class QLineEdit;
class QPushButton;
class TConnection;
class TDataSet;
class TGrid;

// The quick client picker: the clients the user may edit whose name holds
// the typed text. After OK the caller reads Tag and SelectedName.
class TfmFastClientList : public QDialog {
  Q_OBJECT
public:
  TfmFastClientList(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  void SetConnection(TConnection* connection);
  // The picked client's number and name; 0 and empty while none is picked.
  qint64 Tag = 0;
  QString SelectedName;

  QLineEdit* filter;
  TGrid* grid;
  TDataSet* Query;
  QPushButton *btnOk, *btnCancel;

  // Reads the list again; the first client becomes the result.
  void LoadList();
  void FormShow();
  void cxGridDBTableView1CellClick();
  void cxGridDBTableView1CellDblClick();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void takeCurrent();
  TConnection& db() const;
  TConnection* m_connection;
  TSession& m_session;
};
