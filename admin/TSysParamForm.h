#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TConnection;
struct TSession;

// "Настройки системы": the system switches and the document number counters.
// Changing them is for an administrator; the handlers check it.
class TSysParamForm : public QDialog {
  Q_OBJECT
public:
  TSysParamForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);

  // Refills the template list from the counters, creating a counter at "1"
  // for each template without one; the number edit is emptied.
  void LoadDocNumbering();

  // Shows the window with the stored switches; on "Сохранить" writes
  // automatic numbering to SysParam and to the session. True when saved.
  bool ShowFor();

  QComboBox* RzComboBox1;      // "Наименование документа:"
  QLineEdit* RzNumericEdit3;   // "номер:"
  QPushButton* btnSaveNomer;   // "Сохранить номер"
  QLabel* lblNumbering;
  QCheckBox* CheckBoxNunDoc;   // "Автонумерация документов"
  QCheckBox* RzCheckBox1;      // "Автоматическое создание документов" (hidden)
  QPushButton* btnSave;        // "Сохранить"
  QPushButton* btnCancel;      // "Отмена" (hidden)

public slots:
  void RzComboBox1Change(int index);
  void btnSaveNomerClick();

private:
  TConnection* m_connection;
  TSession& m_session;
};

