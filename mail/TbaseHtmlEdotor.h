#pragma once
#include <QString>
#include <QWidget>
#include <functional>

class QToolButton;
class THtmlLetterEditor;

// The mailer's letter editor: the letter editor widget with the commands the
// mailer drives. A letter is loaded from FileName read-only; "Редактировать"
// lets it be edited and formatted; Save writes it back into FileName.
class TbaseHtmlEdotor : public QWidget {
  Q_OBJECT
public:
  explicit TbaseHtmlEdotor(QWidget* parent = nullptr);

  QString FileName;
  THtmlLetterEditor* Letter;
  QToolButton* BtnEditRecord;  // "Редактировать"
  QToolButton* BtnSave;        // hidden; the host clicks it to save
  QToolButton* RzToolButton17; // help "HtmlEditor"
  std::function<void(const QString&)> ShowButtonHelp;

  // Unsaved edits exist (cleared by loading and saving).
  bool Editing() const;
  void SetEditing(bool editing);
  void SetToolbarEnabled(bool enabled);
  // Shows FileName read-only, formatting off, not editing.
  void LoadFile();
  void BtnEditRecordClick();
  // Writes the letter into FileName; formatting off, not editing.
  void BtnSaveClick();
  // The inner HTML of the letter's body, as a mailing sends it.
  QString BodyHtml() const;
};
