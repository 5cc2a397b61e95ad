#pragma once
#include <QDialog>

#include "MailRun.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TConnection;
class TDateEdit;

// "Новое отношение": whether a mailing records a relation for every client it
// reaches, and with which values. The modal result is 1 ("ОК"), 5 ("Не
// создавать") or 2 ("Отмена", also Esc and the window's close).
class TaddRelationForm : public QDialog {
  Q_OBJECT
public:
  explicit TaddRelationForm(QWidget* parent = nullptr);
  void SetConnection(TConnection* db) { m_db = db; }

  // Before every showing: type, method and description empty, no date.
  void ClearFields();
  // A drop-down of the type or method combo: the values of its list.
  void PropertiesInitPopup(QComboBox* combo);
  MailRun::TRelationValues Values() const;

  QSpinBox* timeout;  // "Интервал отправки:", read by nothing
  QComboBox* _type;
  QComboBox* _method;
  TDateEdit* _data;
  QPlainTextEdit* _desc;
  QPushButton *noBtn, *okBtn, *cancelBtn;

  void reject() override { done(MailRun::kRelationCancel); }

private:
  TConnection* m_db = nullptr;
};
