#pragma once
#include <QDialog>
#include <functional>

class TSysParamForm;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TConnection;
struct TSession;

// "Справочники": edits the values of every reference list and of the lists of
// the extra-parameter types of clients and sales. Adding follows the right to
// change lists; renaming and deleting are for an administrator or a user with
// that right, checked when the command runs.
class TfrmOtherSpr : public QDialog {
  Q_OBJECT
public:
  TfrmOtherSpr(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // Opens the help at a topic; false when the help could not be shown.
  std::function<bool(const QString& topic)> OpenHelp;
  // The system settings window whose counters follow the templates (none: nothing to refresh).
  TSysParamForm* SysParams = nullptr;

  // The list whose values are shown; 0 when none is chosen.
  qint64 CurrentList() const { return m_list; }

  QLabel* lblSprType;       // "Тип справочника: "
  QComboBox* cbSprType;
  QLabel* lblParamType;     // "Тип доп. параметра:"
  QComboBox* cbParamType;
  QListWidget* lstValues;
  QPushButton* btnAdd;      // "Добавить", objectName cxButton3
  QPushButton* btnEdit;     // "Редактировать", objectName cxButton2
  QPushButton* btnDelete;   // "Удалить", objectName cxButton1
  QPushButton* btnHelp;     // hint "OtheSpr"

public slots:
  void FormShow();
  void cbSprTypeChange(int index);
  void cbParamTypeChange(int index);
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnHelpClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void loadValues(qint64 selectId = 0);
  qint64 selectedValueId() const;
  void setParamTypeVisible(bool visible);
  // Warns "Недостаточно прав…" when not allowed; true then.
  bool refuseWithoutRight(bool allowed);

  TConnection* m_connection;
  TSession& m_session;
  qint64 m_list = 0;
};

