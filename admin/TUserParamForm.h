#pragma once
#include <QDialog>

#include "Settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TConnection;
struct TSession;

// "Настройки текущего пользователя": the logged-in user's own settings.
class TUserParamForm : public QDialog {
  Q_OBJECT
public:
  explicit TUserParamForm(QWidget* parent = nullptr);

  // Puts settings into the controls, and reads them back.
  void LoadSettings(const TUserSettings& settings);
  TUserSettings ReadSettings() const;

  // Shows the window for the session's user with his stored settings; on
  // "Сохранить" writes them to his row and to the session. True when saved.
  bool ShowFor(TConnection& db, TSession& session);

  QCheckBox* sokrInic;         // "Сокращение инициалов в полном имени контакта клиента"
  QLineEdit* RzNumericEdit1;   // "Часов:" 0..23
  QLineEdit* RzNumericEdit2;   // "Минут:" 0..59
  QCheckBox* off_remind;       // "Отключить напоминания"
  QComboBox* ClientDostup;     // access of other users to the user's clients
  QCheckBox* AllRemShow;       // new reminders open to all users
  QCheckBox* ShowHelp;         // quick help (kept hidden)
  QPushButton* btnSave;        // "Сохранить"
  QPushButton* btnCancel;      // "Отмена"

public slots:
  void FormCreate();
  void RzNumericEdit1Change();
  void RzNumericEdit2Change();
  void off_remindClick();
};

