#pragma once
#include <QDialog>

#include "ProgramHelp.h"

class TSession;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TConnection;
class TDateEdit;

// "Документ": the header of a document of a sale. EditMode 0 asks for a new
// document (today's date, the first template and its proposed number), 1 edits
// the header the caller filled in. "Далее" refuses an extra number that is no
// number; otherwise the caller reads the fields after the dialog is accepted.
class TfmDocEditor : public QDialog {
  Q_OBJECT
public:
  TfmDocEditor(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmDocEditor() override;

  quint8 EditMode = 0;
  // Shown to a user who may not change the sale: the fields are read-only,
  // "Далее" is disabled and, when still reached, refused with the rights message.
  bool ReadOnly = false;
  // The number _typeSelect put into _number last (empty: none proposed).
  QString Proposal;
  // F1 shows the help's start page this way (set by the window that opens this one).
  ProgramHelp::TStartPage OpenHelpStart;

  QLabel* AvtonumLabel;
  QLineEdit* _number;
  TDateEdit* _date;
  QComboBox* _type;    // items: DocFormName; data: DocFormIndex as text
  QComboBox* _status;  // reference list 101 (its number is the tool tip)
  QLineEdit *param1, *param2, *param3;
  QLineEdit *cxTextEdit1, *cxTextEdit2;
  TDateEdit *ParamData1, *ParamData2;
  QPushButton *btnOk, *btnCancel;

  // The template to choose when the list is rebuilt at showing (edit mode):
  // the item whose value is docType, none when no template has it.
  void SetDocType(const QString& docType);
  // The value of the chosen template; empty when none is chosen.
  QString DocType() const;

  void FormShow();
  void _typeSelect();
  void _statusPropertiesInitPopup();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void accept() override;

private:
  void fillTypes();
  TConnection* m_db;
  TSession& m_session;
  QString m_wantedType;
};

