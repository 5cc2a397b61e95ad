#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TConnection;
class TmailBoxForm;

// "Шаблон письма": a template's name, subject and mail box.
class TmailTempHeaderForm : public QDialog {
  Q_OBJECT
public:
  TmailTempHeaderForm(TmailBoxForm* boxes, QWidget* parent = nullptr);
  void SetConnection(TConnection* db) { m_db = db; }

  QLineEdit* Name;
  QLineEdit* Theme;
  QComboBox* box;  // text f_usename, data f_id
  QToolButton* createBoxBtn;
  QPushButton* okBtn;
  QPushButton* cancelBtn;

  void ClearFields();
  void FillBoxes();
  void SelectBox(qint64 id);
  qint64 ChosenBox() const;  // 0 when none
  void createBoxBtn_Click();
  // OK without a mail box says "Необходимо выбрать почтовый ящик" and stays open.
  void done(int result) override;

protected:
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  TmailBoxForm* m_boxes;
  TConnection* m_db = nullptr;
};
