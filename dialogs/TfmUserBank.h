#pragma once
#include <QDialog>

#include "OwnOrganisations.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// "Банк организации": the fields of one own bank account. It holds no rule:
// the window that shows it decides what OK does.
class TfmUserBank : public QDialog {
  Q_OBJECT
public:
  explicit TfmUserBank(QWidget* parent = nullptr);

  // Empties the six edits and unticks "Использовать в документах по умолчанию".
  void ClearInputs();
  OwnOrganisations::TUserBank Bank() const;
  void SetBank(const OwnOrganisations::TUserBank& bank);

  QLineEdit *_name, *_account, *_filial, *_kor, *_city, *_bik;
  QCheckBox* _useToDoc;
  QPushButton *okButton, *cancelButton;
};
