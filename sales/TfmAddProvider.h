#pragma once
#include <QDialog>

#include "Providers.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The provider card: eleven text fields under their labels, "OK" and
// "Отмена". The caller sets the caption and the fields; Esc cancels.
class TfmAddProvider : public QDialog {
  Q_OBJECT
public:
  explicit TfmAddProvider(QWidget* parent = nullptr);

  QLineEdit *provID, *provFullName, *provShortName, *provUrAd, *provFacAd, *provKorAd, *provTelefon, *provEMail,
      *provWeb, *provFIOC;
  QPlainTextEdit* provOther;  // a tall edit
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void SetCard(const TProviderCard& card);
  TProviderCard Card() const;

protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};
