#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TConnection;
class TConnectionCheck;
struct TSession;

// "Почтовые ящики": the SMTP accounts. The password edit never holds the
// stored password: it starts empty, and empty keeps the stored one.
class TmailBoxForm : public QDialog {
  Q_OBJECT
public:
  explicit TmailBoxForm(TSession& session, QWidget* parent = nullptr);
  void SetConnection(TConnection* db);

  int Tag = 0;  // f_id of the chosen box
  QTreeWidget* tableView;
  QLineEdit* host;
  QSpinBox* editPort;
  QComboBox* Encryption;  // "Шифрование": нет / SSL / STARTTLS (f_Encryption beside f_SSL)
  QLineEdit* usename;
  QLineEdit* password;
  QLineEdit* senderName;  // "Имя отправителя", shown beside the address in From
  QPushButton *addBtn, *saveBtn, *deleteBtn, *RzButton1;
  QPushButton* checkBtn;  // "Проверить": connects with what the edits say
  TConnectionCheck* checkWait;  // the wait line of a running "Проверить", with «Отмена»
  QToolButton* RzToolButton4;
  std::function<void(const QString&)> ShowButtonHelp;

  // Re-reads the list keeping the current box (or selecting box when given).
  void Reload(qint64 box = -1);
  qint64 CurrentBox() const;
  void FormShow();
  void tableViewCellClick();
  void addBtnClick();
  void saveBtnClick();
  void deleteBtnClick();
  void checkBtnClick();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void fillEdits(qint64 box);
  TConnection* m_db = nullptr;
  TSession& m_session;
};
