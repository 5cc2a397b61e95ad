#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QTextEdit;
class TConnection;
struct TSession;

// "Быстрая помощь": a small window in the lower right corner of the screen
// that shows the short text of the control under the mouse (table Help).
class THelpForm : public QDialog {
  Q_OBJECT
public:
  THelpForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  void ShowQuickHelp(int topic);
  // The same, unless the window shows that topic already.
  void ShowNewTopic(int topic);
  // The topic shown last (0: none yet).
  int CurrentHelpTopic() const { return m_currentTopic; }

  // Draws (true) or removes (false) the frame around the main window's folder
  // tree while the introduction points at it.
  std::function<void(bool)> FolderTreeFrame;

  QTextEdit* Note;
  QCheckBox* CloseHelp;
  QPushButton* forward;
  QPushButton* Back;

public slots:
  void forwardClick();
  void BackClick();
  void CloseHelpClick();

private:
  QString topicText(int topic, bool createMissing);
  TConnection* m_connection;
  TSession& m_session;
  int m_helpMode = 1;
  int m_currentTopic = 0;
  bool m_suppressClose = false;
};

