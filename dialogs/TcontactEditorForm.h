#pragma once
#include <QDialog>
#include <QStringList>

#include "ProgramHelp.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class TConnection;
struct TSession;

// "Редактор контактов": the card of one Contacts row, found by its id in
// Tag; Tag 0 creates a new own employee at the first save. The caller makes
// the window, sets Tag, runs exec() and then reopens its own list.
class TcontactEditorForm : public QDialog {
  Q_OBJECT
public:
  TcontactEditorForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // The Contacts.f_Id to edit; 0 for a new contact.
  int Tag = 0;
  // F1 shows the help's start page this way (set by the window that opens this one).
  ProgramHelp::TStartPage OpenHelpStart;

  void LoadContact();
  // False when nothing was saved (an empty surname, a refusal, a missing row
  // the user chose not to create again).
  bool SaveContact();
  void BuildFullName();

  void saveButtonClick();
  void saveAndCloseButtonClick();
  void closeButtonClick();
  void resetButtonClick();

  QLineEdit *fullNameEdit, *secondNameEdit, *firstNameEdit, *patronymicEdit;
  QComboBox *postComboBox, *countryComboBox, *cityComboBox, *streetComboBox;
  QLineEdit *emailEdit, *faxEdit, *mobilePhoneEdit, *homePhoneEdit, *workPhoneEdit, *houseEdit;
  QLabel* noteLabel;
  QComboBox* loginComboBox;
  QMenuBar* menuBar;
  QAction *saveButton, *saveAndCloseButton, *closeButton, *resetButton;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Esc and the title bar: with unsaved changes the user is asked first.
  void reject() override;

private:
  // What the fields hold, to tell whether anything was changed since the
  // contact was loaded or saved.
  QStringList fieldTexts() const;
  QComboBox* collectionCombo(const char* name, int list);
  TConnection& db() const;
  TConnection* m_connection;
  TSession& m_session;
  QStringList m_loadedTexts;
  bool m_leaving = false;  // the user already agreed to leave without saving
};
