#pragma once
#include "ClientCardHost.h"
#include <QDialog>

class QListWidget;
class QPushButton;
class TclientEditorForm;

// "Настройка вкладок": which tabs of the client card are hidden. The list
// shows the state last applied; "Сохранить" writes clietnPages.ini and
// applies it to the card beside the client list at once (other cards apply it
// when they are shown again).
class TfmTabSettings : public QDialog, public TClientCardHostHolder {
  Q_OBJECT
public:
  explicit TfmTabSettings(QWidget* parent = nullptr);

  QListWidget* checkList;  // one item per tab that can be hidden; item data: the page index (Tag)
  QPushButton* cxButton1;  // "Сохранить"
  QPushButton* cxButton2;  // "Отмена"

  // The card that opened the dialog.
  TclientEditorForm* Card = nullptr;

  // Checks the items of the given page indexes, unchecks the others.
  void SetChecked(const QList<int>& tabs);
  // Page indexes of the checked items, in list order.
  QList<int> Checked() const;

public slots:
  void cxButton1Click();
  void cxButton2Click();
};

// The dialog, made when first needed and kept for the run.
