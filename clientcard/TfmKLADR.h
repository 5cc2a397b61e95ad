#pragma once
#include <QDialog>

#include "Pickers.h"

class QComboBox;
class QPushButton;

// Picks an address from the address classifier: region, district,
// settlement and street, each list filled by the choice above it.
class TfmKLADR : public QDialog {
  Q_OBJECT
public:
  explicit TfmKLADR(QWidget* parent = nullptr);

  // The folder of the program; the classifier lies at ../data/KLADR.mdb from it.
  QString ProgramDir;
  QComboBox *_region, *_Area, *_city, *_street;
  QPushButton *btnOk, *btnCancel;

  // Fills the regions; false (after the message) when the file is missing.
  bool FormShow();
  void _region_Select();
  void _Area_Select();
  void _city_Select();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fill(QComboBox* box, const QVector<Pickers::TKladrEntry>& entries);
  Pickers::TKladr m_kladr;
};
