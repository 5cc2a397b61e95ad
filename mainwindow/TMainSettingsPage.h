#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

struct TSession;
class QToolButton;
class QWidget;
class TChangeDBFrom;
class TMainForm;
class TSession;
class TfmExcelExport;
class TfrmReqnBank;

// The page "Настройки" of the main window: our organisation, reference lists
// and the journal, users, the common settings, the database (backup, path,
// synchronisation, Excel imports) and the document templates. Most commands
// open a window of a lower layer through the hook the start-up sequence sets.
class TMainSettingsPage : public QObject {
public:
  TMainSettingsPage(TMainForm& main, TSession& session, QWidget* sheet);

  // The windows the commands open (set by the start-up sequence; none: the command does nothing).
  std::function<void()> OnUsers, OnUserSettings, OnSystemSettings, OnReferenceLists, OnJournal;
  // Shows the import window modally; tests replace it.
  std::function<int(TfmExcelExport&)> ExecExcelExport;

  // The per-feature rights of the current user beyond the role table.
  void ApplyRights(const TSession& s);
  // "Редактировать шаблоны документов" (the start-up sequence connects its window).
  QToolButton* TemplatesButton() const { return RzToolButton8; }

  // "Реквизиты и банки" and "Сотрудники": the own-organisation window on its
  // page "Основное" or "Сотрудники", made on first use.
  TfrmReqnBank* ReqnBankForm();
  void btnRnBClick();
  void btnSotrClick();
  void UsersButtonClick();
  void RzToolButton6Click();  // "Настройки текущего пользователя"
  // "Резервировать базу данных ": names the backup the next start writes, then restarts.
  void SaveDBButtonClick();
  // "Путь к базе данных ": forgets the database path, then restarts.
  void DBPathButtonClick();
  // "Синхронизация": merges another database file of the program into this
  // one (administrator only).
  void SynchButtonClick();
  // Hidden: the upgrade from a chosen schema file.
  void updateBDClick();
  // Excel imports: clients into the folder selected in the tree (or a given
  // one), products.
  void btnLoadFromExcelClick();
  void btnLoadTovarFromExcelClick();
  void ImportClientsFromExcel(int folder);

private:
  QToolButton* settingsButton(QWidget* group, const char* name, const QString& caption, const QString& hint);
  int showImport(int page);

  TMainForm& m_main;
  TSession& m_session;
  QWidget* configTabSheet;
  QToolButton* UsersButton = nullptr;
  QToolButton* RzToolButton14 = nullptr;
  QToolButton* NastrSist = nullptr;
  QToolButton* RzbtnProductWindowOpen = nullptr;
  QToolButton* RzToolButton39 = nullptr;
  QToolButton* RzToolButton8 = nullptr;
  QToolButton* RzbtnRnB = nullptr;
  QToolButton* RzbtnSotr = nullptr;
  QToolButton* SaveDBButton = nullptr;
  QToolButton* DBPathButton = nullptr;
  QToolButton* SynchButton = nullptr;
  QToolButton* btnLoadFromExcel = nullptr;  // "Загрузка клиентов из MS Excel", administrators only
  QToolButton* RzToolButton3 = nullptr;     // "Загрузка справочника товаров(услуг) из MS Excel"
  QToolButton* updateBD = nullptr;          // hidden
  TfrmReqnBank* frmReqnBank = nullptr;      // made on first use
  TfmExcelExport* ExcelExport = nullptr;    // made at its first use
  QPointer<TChangeDBFrom> ChangeDBFrom;
};
