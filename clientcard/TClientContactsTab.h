#pragma once
#include <QWidget>

#include "ClientContacts.h"

struct TSession;
class TToolBar;
class QToolButton;
class TclientEditorForm;
class TConnection;
class TDataSet;
class TGrid;
class TPropertyGrid;
class TPropertyRow;

// The "Сотрудники и контакты" tab of a client card: the client's contact
// persons in a list and the editor rows of the one picked. It fills the
// card's contacts page and plugs into the card's hooks; its rows set the
// card's ContactChanged.
class TClientContactsTab : public QWidget {
  Q_OBJECT
public:
  TClientContactsTab(TclientEditorForm* card, TSession& session);
  ~TClientContactsTab() override;

  // The tab of a card (nullptr when it has none).
  static TClientContactsTab* Of(const TclientEditorForm* card);

  void LoadContacts();
  // Copies the picked contact into the editor rows.
  void ShowCurrentContact();
  // Saves the editor rows into the picked contact (true) or as a new contact
  // (false); false when nothing was saved.
  bool Addcontact(bool editCurrent);
  // "Добавить " (tag 1) and "Сохранить изменения" (tag 2).
  void contactAddButtonClick(int tag);
  void contactDeleteButtonClick();
  void contactLoadButtonClick();
  // The editor rows as the save takes them.
  ClientContacts::TContact Rows() const;

  TToolBar* contactToolbar;
  QToolButton *contactAddButton, *contactEditButton, *contactLoadButton, *contactDeleteButton;
  TPropertyGrid* contactVerticalGrid;
  TPropertyRow *contactInfoCategory, *contactOtherCategory;
  TPropertyRow *contactSecondNameRow, *contactFirstnameRow, *contactpatronymicRow, *contactSexRow,
      *ContactDataRozdRow, *contactPostRow, *contactEMailRow, *contactWorkPhoneRow, *contactMobilePhoneRow,
      *contactFaxRow, *contactSkypeRow, *contactICQRow, *contactOsnRow, *contactOsnRodRow, *contactOtherRow,
      *contactInfo1, *contactFIORodRow, *contactPostRodRow, *contactFRow;
  TGrid* contactGrid;
  TDataSet* contactQuery;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildRows();
  void clearRows();
  void arrangeColumns();
  void afterSave();
  qint64 currentId() const;
  QString layoutFile() const;
  TConnection& db() const;

  TclientEditorForm* m_card;
  TSession& m_session;
  bool m_loading = false;
  bool m_shown = false;
};
