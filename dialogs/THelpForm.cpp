/*
 * Shows short help texts from the Help table in a small window that stays on top. Each opening
 * starts in help mode 1, the introduction, where texts are appended; topic 1 ends it and switches
 * to mode 2, where each topic replaces the one before. ShowQuickHelp and BackClick call each other
 * over that switch and rely on m_currentTopic being set beforehand. The session's ShowHelp flag
 * turns the whole window off.
 */
#include "THelpForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "TConnection.h"
#include "THelpWindow.h"
#include "TSession.h"
#include "TSmartQuery.h"
#include "TUtility.h"


THelpForm::THelpForm(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Быстрая помощь"));
  setModal(false);
  resize(320, 220);
  auto* layout = new QVBoxLayout(this);
  Note = new QTextEdit(this);
  Note->setObjectName(QStringLiteral("Note"));
  layout->addWidget(Note);
  auto* buttons = new QHBoxLayout;
  Back = new QPushButton(QStringLiteral("Назад"), this);
  Back->setObjectName(QStringLiteral("Back"));
  forward = new QPushButton(QStringLiteral("Далее"), this);
  forward->setObjectName(QStringLiteral("forward"));
  Back->hide();
  forward->hide();
  buttons->addWidget(Back);
  buttons->addWidget(forward);
  layout->addLayout(buttons);
  CloseHelp = new QCheckBox(QStringLiteral("Не показывать окно помощи"), this);
  CloseHelp->setObjectName(QStringLiteral("CloseHelp"));
  layout->addWidget(CloseHelp);
  connect(forward, &QPushButton::clicked, this, &THelpForm::forwardClick);
  connect(Back, &QPushButton::clicked, this, &THelpForm::BackClick);
  connect(CloseHelp, &QCheckBox::clicked, this, &THelpForm::CloseHelpClick);
}

// Reads a topic's text. For a missing topic it returns an empty text, or with createMissing adds a
// row whose text is two spaces and the number, such as "  57" for topic 57, so that the table gets
// an entry to fill in.
QString THelpForm::topicText(int topic, bool createMissing) {
  TSmartQuery q(m_connection);
  q.OpenWithParams(QStringLiteral("Select * from Help where f_id2 = @0"), {topic});
  if (!q.HasRecords()) {
    if (!createMissing) return {};
    q.Insert();
    q.SetValue(QStringLiteral("f_id2"), topic);
    q.SetValue(QStringLiteral("f_note"), QStringLiteral("  ") + QString::number(topic));
    q.Post();
  }
  return q.Query->Value(QStringLiteral("f_note")).toString();
}

void THelpForm::ShowQuickHelp(int topic) {
  if (!m_session.ShowHelp) return;
  if (!isVisible()) {
    // At the bottom right of the screen, inside it; over a modal dialog it
    // belongs to the dialog, or it would take no input.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect r = screen->availableGeometry();
      // With an available area of 1920 x 1040 at the origin, right() is 1919 and bottom() 1039, so
      // a frame of 330 x 260 goes to (1584, 729).
      move(r.right() - frameGeometry().width() - 5, r.bottom() - frameGeometry().height() - 50);
    }
    THelpWindow::ShowForInput(this, false);
    m_helpMode = 1;
    m_suppressClose = false;
  } else if (QApplication::activeModalWidget())
    THelpWindow::ShowForInput(this, false);  // a dialog opened since: over it
  // The mode is tested before the switch below can change it, so the call that ends the
  // introduction does not clear here; BackClick does that.
  if (m_helpMode == 2) Note->clear();
  if (m_helpMode == 1) {
    if (m_currentTopic != 1) {
      Back->setText(QStringLiteral("Справочная информация"));
      forward->setText(QStringLiteral("Вперед"));
    }
    if (topic == 1) {
      Note->append(topicText(1, false));
      m_currentTopic = 1;
      Back->setText(QStringLiteral("Справочная информация"));
      forward->setText(QStringLiteral("Курс обучения"));
      // BackClick tests m_currentTopic, so it must be 1 by now. It empties the note, and control
      // then runs on to the common end, which writes the text of topic 1 again.
      BackClick();  // ends the introduction: help mode 2 from here on
    } else {
      if (topic == 2) {
        Note->append(topicText(2, false));
        m_currentTopic = 2;
        if (FolderTreeFrame) FolderTreeFrame(true);
      }
      // During the introduction, topics other than 1 and 2 leave the note and m_currentTopic
      // untouched.
      return;
    }
  }
  Note->append(topicText(topic, true));
  m_currentTopic = topic;
}

void THelpForm::ShowNewTopic(int topic) {
  if (topic != m_currentTopic) ShowQuickHelp(topic);
}

void THelpForm::forwardClick() {
  if (m_currentTopic == 1) ShowQuickHelp(2);
}

// From topic 1 this leaves the introduction. From topic 2 it shows topic 1; in mode 1 that enters
// this method once more, by then with topic 1 current, so the nesting ends there.
void THelpForm::BackClick() {
  if (m_currentTopic == 1) {
    Note->clear();
    Back->hide();
    forward->hide();
    m_helpMode = 2;
  } else if (m_currentTopic == 2) {
    ShowQuickHelp(1);
    if (FolderTreeFrame) FolderTreeFrame(false);
  }
}

// Confirming stores the choice for the user, switches the session flag off and closes the window;
// declining takes the tick back.
void THelpForm::CloseHelpClick() {
  if (m_suppressClose) {
    m_suppressClose = false;
    return;
  }
  if (TUtility::AskYesNo(QStringLiteral("Закрыть окно справки? В дальнейшем режим быстрой справки можно "
                                        "включить в меню \"Настройки пользователя\"."))) {
    TSmartQuery q(m_connection);
    q.OpenWithParams(QStringLiteral("SELECT * FROM Users WHERE f_Id = @0"), {m_session.UserId});
    if (q.HasRecords()) q.SetValue(QStringLiteral("f_ShowHelp"), false);
    // From here on ShowQuickHelp returns at once, so moving the mouse does not reopen the window.
    m_session.ShowHelp = false;
    close();
    m_suppressClose = false;
  } else {
    m_suppressClose = true;
    CloseHelp->setChecked(false);
    // A programmatic untick sends no click; the flag is consumed here.
    m_suppressClose = false;
  }
}
