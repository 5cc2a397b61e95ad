#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TConnection;

// A line that tells the user a request is under way: its text, a busy bar
// (the time of an answer is not known) and «Отмена», laid out in panel. The
// label and the bar are named waitLabel and waitBar, the button cancelName.
struct TWaitLine {
  QLabel* Label;
  QProgressBar* Bar;
  QPushButton* Cancel;
};
TWaitLine MakeWaitLine(QWidget* panel, const QString& text, const char* cancelName);
// Runs `job` on a thread of its own and returns when it has ended; meanwhile
// this thread keeps drawing the windows and answering their buttons (the wait
// line's «Отмена»).
void RunWhileWindowsDraw(const std::function<void()>& job);

// Borderless "please wait" window: shows its caption as its text.
class TWaitForm : public QDialog {
  Q_OBJECT
public:
  explicit TWaitForm(QWidget* parent = nullptr);
  QLabel* label;

protected:
  void showEvent(QShowEvent* event) override;
};

// "Смена базы данных": asks to restart the program for another database.
class TChangeDBFrom : public QDialog {
  Q_OBJECT
public:
  explicit TChangeDBFrom(QWidget* parent = nullptr);
};

// "Ссылка": asks for a link; LinkText is empty when cancelled.
class TfmAddLink : public QDialog {
  Q_OBJECT
public:
  explicit TfmAddLink(QWidget* parent = nullptr);
  QString LinkText;
  QLineEdit* value;
  QPushButton* btnOk;
  QPushButton* btnCancel;

protected:
  void showEvent(QShowEvent* event) override;
};

// Borderless "Загрузка..." panel.
class TfmLoadPanel : public QDialog {
  Q_OBJECT
public:
  explicit TfmLoadPanel(QWidget* parent = nullptr);
};

// "Выбор папки": a folder tree loaded level by level; the chosen folder's id
// is returned in Tag.
class TclientFolderForm : public QDialog {
  Q_OBJECT
public:
  explicit TclientFolderForm(TConnection* connection, QWidget* parent = nullptr);
  int Tag = 0;
  QTreeWidget* tree;
  QPushButton* btnSelect;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void addFolders(QTreeWidgetItem* parent, int parentId);
  TConnection* m_connection;
};

