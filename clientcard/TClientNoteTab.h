#pragma once
#include <QObject>

class TToolBar;
class QToolButton;
class TclientEditorForm;

// The tool bar of the card's "Примечание" tab and the save of the note.
class TClientNoteTab : public QObject {
  Q_OBJECT
public:
  explicit TClientNoteTab(TclientEditorForm* card);
  static TClientNoteTab* Of(const TclientEditorForm* card);

  bool saveNoteClick();
  void btnLoadNote_Click();

  TToolBar* RzToolbar5;
  QToolButton *btnSaveNote, *btnLoadNote;

private:
  TclientEditorForm* m_card;
};
