#pragma once
#include <QComboBox>
#include <functional>

// A combo box of a reference list that refills itself before it drops down.
class TListCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  std::function<void()> BeforePopup;
  void showPopup() override {
    if (BeforePopup) BeforePopup();
    QComboBox::showPopup();
  }
};
