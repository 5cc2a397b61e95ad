#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "FirebirdStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSmartQuery.h"
#include "UpdateScript.h"

struct TSession;

// The data module: owns the database connections of the program for the whole
// run and, when it starts, chooses the database file, keeps the start copy and
// any pending backup, opens the schema file, the print databases and the
// database, brings the database up to the reference schema, names the sale
// results and runs the one-time update script.
class Tdata {
public:
  // programDir: the folder of the program (system.dll, v.ini, reserve.path and
  // ../update.sql are found from it); empty means the folder of the running program.
  explicit Tdata(const QString& programDir = {});
  ~Tdata();
  Tdata(const Tdata&) = delete;
  Tdata& operator=(const Tdata&) = delete;

  // Connections.
  TConnection adoConnection;         // the database; every query of the program uses it
  TConnection adoConnection_scheme;  // the reference schema file (database path + ".scheme")
  TConnection ConnectPrint;          // data.print beside the database
  TConnection SalesPrint;            // sales.print beside the database: the reference templates

  // Working queries on the database.
  TDataSet collQuery{&adoConnection};  // for the reference-list routines
  TDataSet query{&adoConnection};      // runs the update script; other routines may borrow it

  bool StartFailed = false;  // no usable database was chosen: the program ends
  // Shared scratch queries on adoConnection, made when it first connects.
  std::unique_ptr<TSmartQuery> SmartQuery1, SmartQuery2, SmartQuery3;
  bool SchemeAvailable = false;  // the schema file beside the database is there
  int SchemaVersion = 100001;

  // Workstation switches of v.ini, read at start.
  bool NetworkClient = false;
  bool FirebirdStore = false;

  // The Firebird file store, connected at start when FirebirdStore is set:
  // every file store of the program then keeps its contents there.
  std::unique_ptr<TFbConnection> IBDatabase1;
  TFbCredentials FileStoreCredentials;  // read at start from FileStoreCredentialsPath
  QString FileStoreCredentialsPath;     // empty: FbCredentials::FilePath()
  // Asks for the store's server and path ("Подключение к базе файлов"):
  // true with the location the user connected to, false when he left (the
  // program then ends). The program sets it to TfmFbConnect::Ask; unset,
  // nobody is asked.
  std::function<bool(FbOptions::TLocation&)> ConnectFileStore;

  QString ProgramDir;
  QString DatabasePath;  // the database file in use

  // Asks the user for the database file when none can be used: returns the
  // chosen path, or an empty text when the user gave up. The program sets it
  // to the location window (TfmLanConnect::Choose); unset, nobody is asked.
  std::function<QString()> ChooseDatabase;

  void DataModuleCreate();
  void DataModuleDestroy();
  void adoConnectionAfterConnect();
  // Writes path as the database path of the next start (system.dll of the
  // program folder). Throws TFileError.
  void SetDatabasePath(const QString& path);

  // Tells an administrator, once, why the update script of this start was not
  // run (its file cannot be emptied, or it is not text). Called after login.
  void ShowUpdateScriptNotice(const TSession& session);
  // Mailing runs found cut short at start ("Пауза", to be resumed): told once
  // to the first user who may resume them.
  void ShowInterruptedMailingsNotice(const TSession& session);
  QStringList InterruptedMailings() const { return m_interruptedMailings; }
  QString UpdateScriptNotice() const { return m_updateNotice.Notice; }

  // Brings the database up to the schema file. Every problem is shown to the
  // user and the remaining steps still run; returns false when there was one.
  bool UpgradeSchema();
  // Said once when the upgrade meets a database another workstation writes.
  static QString UpgradeBusyText();
  // Runs a statement on the database; an error is swallowed (false).
  bool ExecDirect(const QString& sql);
  // The column type the upgrade gives a column, from the declared type of the
  // column in the schema file (one blank before and after).
  static QString JetTypeName(const QString& declaredType);

  // ---- Reference lists (implemented in TdataCollections.cpp) ----------------
  // The id (as text) of a value of list `collection`; a missing value is added
  // only when the session's user may change reference lists, else "0".
  QString GetCollectionValueId(const TSession& session, int collection, const QString& value);
  // The same, but a missing value is always added.
  QString GetCollectionValueIdForced(int collection, const QString& value);
  // The text of a value id; "" for an empty id, for "0" and for an unknown id.
  QString GetCollectionValue(const QString& id);
  // ---------------------------------------------------------------------------

private:
  bool connectFileStore();
  bool openDatabase(const QString& path);
  void closeAll();
  void renameSaleResults();
  void runUpdateScript();
  QString chooseDatabase();
  void reportUpgradeProblem(const QString& what, const QString& detail);
  // During the upgrade: true when the last failure was the file being busy
  // (said once per start).
  bool upgradeMetBusyFile();

  bool m_upgradeOk = true;
  bool m_upgrading = false;
  bool m_upgradeBusy = false;
  UpdateScript::TOutcome m_updateNotice;
  QStringList m_interruptedMailings;
};

