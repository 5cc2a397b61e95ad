#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
namespace Ui {
class TaboutForm;
}

// The about box: the product name, the version, the contacts and a button
// that closes it; Esc closes it too.
class TaboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TaboutForm(QWidget* parent = nullptr);
  ~TaboutForm() override;

  // The version label (the main window writes its version into it).
  QLabel* _version;
  QPushButton* RzButton1;

  void FormShow();
  void RzButton1Click();

  // Contact texts shown after "E-Mail:", "Веб страница:" and "Телефоны:";
  // an empty one hides its line, and with none the contacts box is hidden.
  void SetContacts(const QString& email, const QString& web, const QString& phones);

protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  Ui::TaboutForm* ui;
};

