#pragma once
#include <QObject>

struct TSession;
class TToolBar;
class QToolButton;
class TclientEditorForm;

// The tool bar of the card's "Примечание" tab and the save of the note.
class TClientNoteTab : public QObject {
  Q_OBJECT
public:
  TClientNoteTab(TclientEditorForm* card, TSession& session);
  static TClientNoteTab* Of(const TclientEditorForm* card);

  bool saveNoteClick();
  void btnLoadNote_Click();

  TToolBar* RzToolbar5;
  QToolButton *btnSaveNote, *btnLoadNote;

private:
  TclientEditorForm* m_card;
  TSession& m_session;
};
