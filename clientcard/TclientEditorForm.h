#pragma once
#include "ClientCardHost.h"
#include "TLookupWindows.h"
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ClientMainInfo.h"

struct TSession;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TToolBar;
class QToolButton;
class THoverHelp;
class TConnection;
class TPropertyGrid;
class TPropertyRow;

// The client card: the editor of one client, a page control of eleven tabs
// that each load when they are shown. It sits beside the client list (the
// permanent card) or fills a tab of its own in the main window.
//
// The tabs that other parts of the card fill (addresses, contacts, relations,
// sales, requisites and banks, reminders, files, access, extra parameters)
// hang on the hooks below; until a hook is set its tab shows an empty page.
class TclientEditorForm : public QWidget, public TClientCardHostHolder {
  Q_OBJECT
public:
  TclientEditorForm(TConnection* connection, TSession& session, QWidget* parent = nullptr);
  ~TclientEditorForm() override;

  // A card for a client in a new tab of the main window's page control
  // (client 0: a new client), shown at once, on the given host.
  static TclientEditorForm* CreateInTab(QTabWidget* mainPage, qint64 client, const QString& caption,
                                        TSession& session, TConnection* connection = nullptr,
                                        TClientCardHostPtr host = nullptr);

  // The client number of the open client; 0: a new client not saved yet.
  int Tag = 0;
  // Renames the client's node in the folder tree; empty when the card has none.
  std::function<void(const QString&)> TreeNode;
  // The folder of the program, which holds clietnPages.ini. New cards take
  // DefaultProgramDir when it is set, else the folder of the running program.
  QString ProgramDir;
  static inline QString DefaultProgramDir;

  // Changed flags of the tabs. Every editor of a tab sets its tab's flag on
  // each change the user makes; the leave question (pageControlChanging),
  // asked before the card shows another client, closes or the program ends,
  // is the one place that reads them.
  bool InfoChanged = false, ContactChanged = false, AddressChanged = false, CodesChanged = false,
       BankChanged = false, RelationChanged = false, SaleChanged = false, RemindChanged = false,
       NoteChanged = false;

  // What the other tabs of the card plug in.
  struct THooks {
    std::function<void()> LoadAddresses, SaveAddresses;
    std::function<void()> LoadContacts, SaveContact;
    std::function<void()> LoadRelations, SaveRelation;
    std::function<void()> LoadSales;
    std::function<void()> LoadBanks, SaveBank, LoadRequisites, SaveRequisites;
    std::function<void()> LoadReminders, SaveReminder;
    std::function<void()> LoadFiles;
    std::function<void()> SaveNote;
    std::function<void()> LoadOtherParams, SaveOtherParams;
    std::function<void()> LoadAccess;
    // The requisite rows, for the main save; none while the tab is not built.
    std::function<std::optional<ClientMainInfo::TRequisites>()> Requisites;
    // Toolbar commands: Excel export of the card, the print forms, the
    // company lookup by taxpayer number.
    std::function<void()> ExportCard, PrintCard, LoadByInn;
    // Runs at the end of each show of the card.
    std::function<void()> FormShow;
  } Hooks;

  // Controls switched by SetEditable, by name (tabs add theirs).
  QStringList EditingControls;
  // Reference-list rows whose style SetComboStyle switches, by name.
  QStringList ReferenceComboRows;

  // Opening and showing.
  bool OpenClient(int id);
  void FormShow();
  // The leave question for the tab now shown.
  void pageControlChanging(bool& AllowChange);
  // Loads the tab now shown.
  void pageControlChange();
  void SetEditable(bool allowed);
  // True while a tab holds edits that are not saved.
  bool HasUnsavedChanges() const;
  // The leave question for the tab shown, when it holds unsaved edits (the
  // program is closing); false when the user cancelled.
  bool AskSaveBeforeClose();
  bool IsEditable() const { return m_editable; }
  void SetComboStyle(bool mayAddValues);
  void ShowReminderCount();
  void ApplyTabSettings();
  // Writes the tabs to hide (the tab settings dialog's choice).
  void SaveTabSettings(const QList<int>& hidden);
  void LoadNote();

  // The main information.
  void LoadMainInfo();
  bool SaveInfo(int folderId);
  void StampUpdateDate(const QDateTime& when);
  void ContactSummary();
  // The rows as the save takes them.
  ClientMainInfo::TMainInfo MainInfo() const;
  // Fills the rows of a new client: names and owner.
  void SetNewClientRows(const QString& name, const QString& ownerLogin);

  // The page of a tab, for the tab that fills it.
  QWidget* Page(int index) const;
  // The database the card works on.
  TConnection& Db() const { return db(); }
  // Binds the quick-help topics of the controls present now (tabs that add
  // controls later run it again).
  void InstallHoverHints();

  // Controls.
  TToolBar* RzToolbar7;
  QToolButton* saveInfoButton;
  QToolButton* btnClientPrint;
  QToolButton* RzToolButton20;
  QToolButton* cxButton1;
  QToolButton* BtnClose;
  QToolButton* RzToolButton15;
  QToolButton* RzToolButton18;
  QTabWidget* pageControl;
  QWidget* InfoTabSheet;
  QWidget* adressesTabSheet;
  QWidget* contactTabSheet;
  QWidget* relationTabSheet;
  QWidget* SalesTabSheet;
  QWidget* bangTabSheet;
  QWidget* ReminderTabSheet;
  QWidget* filesTabSheet;
  QWidget* noteTabSheet;
  QWidget* OtherTabSheet;
  QWidget* usersTabSheet;
  TToolBar* infoToolbar;
  QToolButton* resetInfoButton;
  TPropertyGrid* infoVerticalGrid;
  TPropertyRow* mainCategory;
  TPropertyRow* otherCategory;
  TPropertyRow *nameRow, *shortNameRow, *clientFilialRow, *NameUseForDocRow, *MainINNRow, *clientPhoneRow,
      *clientFaxRow, *webRow, *EMailRow, *createDateRow, *typeRow, *activityRow, *numEmployeeRow, *howKnowRow,
      *dopInfoRow, *VladelecRow, *InstagramRow, *VKontakteRow, *FacebookRow, *odnoklassnikiRow;
  QPlainTextEdit* noteMemo;
  QWidget* plLoadLabel;
  QLabel* Label2;
  QWidget* butPan;
  std::array<QLabel*, 9> butPanLabels{};

public slots:
  void saveInfoButtonClick();
  void resetInfoButtonClick();
  void BtnCloseClick();
  void cxButton1Click();
  void RzToolButton15Click();
  void nameRowEditPropertiesEditValueChanged();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QList<int> m_hiddenTabs;  // the tabs hidden by the settings file
  void buildToolbar();
  void buildPages();
  void buildInfoPage();
  void buildSummary();
  QWidget* addPage(int index);
  void onCurrentChanged(int index);
  void onRowChanged(TPropertyRow* row);
  void applyRights();
  void showTopic(int topic);
  void fillRows(const ClientMainInfo::TMainInfo& info);
  // Saves the main information; Tag 0 creates the client (in folderId).
  bool saveMain(int folderId);
  void runHook(const std::function<void()>& hook);
  QWidget* ownTabPage() const;
  TConnection& db() const;

  TConnection* m_connection;
  TSession& m_session;
  THoverHelp* m_hover = nullptr;
  // The lookup windows of this window.
  TLookupWindows m_lookups{m_session};
  std::array<QWidget*, 11> m_pages{};
  std::array<QWidget*, 11> m_pageBodies{};
  int m_shownPage = 0;
  bool m_switching = false;
  bool m_opening = false;
  bool m_loadingNote = false;
  bool m_editable = true;
  // The owner the rows were filled with, and whether the user changed the
  // owner row since: only then does a save ask for another owner.
  QString m_loadedVladelec;
  bool m_vladelecEdited = false;
};
