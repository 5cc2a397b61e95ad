#include "Tdata.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "DatabaseCheck.h"
#include "DatabaseCopy.h"
#include "DatabaseFactory.h"
#include "Errors.h"
#include "Log.h"
#include "MailRun.h"
#include "ProgramFolder.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "UpdateScript.h"

namespace {

QString errorText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const TAppError*>(&e)) return app->Text();
  return QString::fromLocal8Bit(e.what());
}

void writeEmpty(const QString& name) {
  QSaveFile f(name);
  if (f.open(QIODevice::WriteOnly)) f.commit();
}

}  // namespace

Tdata::Tdata(const QString& programDir)
    : ProgramDir(programDir.isEmpty() ? ProgramFolder::DefaultDir() : programDir) {
  adoConnection.AfterConnect = [this](TConnection&) { adoConnectionAfterConnect(); };
}

Tdata::~Tdata() { DataModuleDestroy(); }

void Tdata::DataModuleDestroy() {
  if (IBDatabase1) {
    SetFileStoreFactory({});
    IBDatabase1.reset();
  }
  query.Close();
  collQuery.Close();
  SmartQuery1.reset();
  SmartQuery2.reset();
  SmartQuery3.reset();
  closeAll();
}

void Tdata::closeAll() {
  adoConnection.Close();
  adoConnection_scheme.Close();
  ConnectPrint.Close();
  SalesPrint.Close();
}

void Tdata::DataModuleCreate() {
  SchemaVersion = 100001;
  const ProgramFolder::WorkstationSwitches switches = ProgramFolder::ReadWorkstation(ProgramDir);
  NetworkClient = switches.NetworkClient;
  FirebirdStore = switches.FirebirdStore;
  StartFailed = false;
  // The file store first: leaving its connection window ends the program.
  if (FirebirdStore && !connectFileStore()) {
    StartFailed = true;
    return;
  }
  QDir::setCurrent(ProgramDir);

  bool pathFileExists = false;
  QString path = ProgramFolder::ReadPathFile(ProgramDir, &pathFileExists);
  if (!pathFileExists) {
    path = chooseDatabase();
    if (path.isEmpty()) {
      StartFailed = true;
      return;
    }
  }
  // Until a database opens or the user gives up.
  for (;;) {
    const QString file = QDir(ProgramDir).absoluteFilePath(path);
    if (!QFileInfo(file).isFile()) {
      TUtility::Info(QStringLiteral("Не найден файл ") + ProgramFolder::ShownPath(path));
    } else if (openDatabase(QDir::cleanPath(file))) {
      break;
    }
    path = chooseDatabase();
    if (path.isEmpty()) {
      StartFailed = true;
      return;
    }
  }

  renameSaleResults();
  // Contents a crash left on the store's server without their rows.
  if (IBDatabase1 && adoConnection.Connected()) TFirebirdFileStore::Tidy(*IBDatabase1, adoConnection);
  if (!NetworkClient && adoConnection.Connected()) runUpdateScript();
  // Mailings that a program ended in the middle are shown as interrupted, to be resumed.
  if (adoConnection.Connected()) {
    try {
      MailRun::MarkInterrupted(adoConnection, &m_interruptedMailings);
    } catch (const TAppError& e) {
      Log::Write(QStringLiteral("Проверка прерванных рассылок"), e.Text());
    }
  }
}

bool Tdata::connectFileStore() {
  FileStoreCredentials =
      FbCredentials::Read(FileStoreCredentialsPath.isEmpty() ? FbCredentials::FilePath() : FileStoreCredentialsPath);
  auto fb = std::make_unique<TFbConnection>();
  FbOptions::TLocation location = FbOptions::Defaults(ProgramDir);
  bool connected = false;
  if (!FbOptions::Exists(ProgramDir)) {
    // A first start: the defaults are written before the window shows them.
    try {
      FbOptions::Write(ProgramDir, location);
    } catch (const TAppError& e) {
      TUtility::Warning(e.Text());
    }
  } else {
    location = FbOptions::Read(ProgramDir);
    try {
      fb->Connect(FbOptions::DatabaseName(location), FileStoreCredentials);
      connected = true;
    } catch (const TFbError& e) {
      // The window below says it and asks again; the reason goes to the log.
      Log::Write(QStringLiteral("Не удалось подключиться к базе файлов"), e.what());
    }
  }
  while (!connected) {
    if (!ConnectFileStore || !ConnectFileStore(location)) return false;
    try {
      fb->Connect(FbOptions::DatabaseName(location), FileStoreCredentials);
      connected = true;
    } catch (const TFbError& e) {
      Log::Write(QStringLiteral("Не удалось подключиться к базе файлов"), e.what());
      TUtility::Info(QStringLiteral("Не удалось подключиться к базе данных! Проверть настройки!"));
    }
  }
  try {
    fb->EnsureTables();
  } catch (const TFbError& e) {
    TUtility::Warning(QStringLiteral("Не удалось подготовить базу файлов: ") + e.Text());
    return false;
  }
  IBDatabase1 = std::move(fb);
  TFbConnection* store = IBDatabase1.get();
  SetFileStoreFactory([store](TConnection& db) { return std::make_unique<TFirebirdFileStore>(*store, db); });
  return true;
}

QString Tdata::chooseDatabase() {
  // Without a chooser (a tool, a test) nobody can be asked: give up.
  return ChooseDatabase ? ChooseDatabase() : QString();
}

bool Tdata::openDatabase(const QString& path) {
  try {
    // The start copy reads every page of the file: its pages are checked as
    // they pass, and the copy is kept only when they are sound; its failure
    // stops nothing and goes to the log.
    const int busy = adoConnection.BusyTimeoutMs;
    const TDatabaseFileCheck check = DatabaseCheck::Check(
        path, busy, [&](const DatabaseCheck::TSoundFile& sound, const DatabaseCheck::TPageFeed& feed) {
          try {
            DatabaseCopy::CopyLive(path, path + QStringLiteral(".copy"), busy, sound, feed);
          } catch (const std::exception& e) {
            Log::Write(QStringLiteral("Не удалось создать копию базы данных ") + path + QStringLiteral(".copy"), e.what());
          }
        });
    if (!check.Ok()) throw TDbError(check.Message);

    // The reference schema file: made from the database when it is missing.
    const QString scheme = path + QStringLiteral(".scheme");
    SchemeAvailable = true;
    if (!QFileInfo::exists(scheme)) {
      try {
        DatabaseCopy::CopyLive(path, scheme, adoConnection.BusyTimeoutMs);
      } catch (const std::exception& e) {
        // The warning below tells the user; the reason goes to the log.
        Log::Write(QStringLiteral("Не удалось создать файл схемы ") + scheme, e.what());
      }
    }
    if (!QFileInfo::exists(scheme)) {
      TUtility::Warning(QStringLiteral("Файл схемы базы данных не найден"));
      SchemeAvailable = false;
    }

    // A pending backup; its failure is only logged (a backup that failed
    // stays recorded in reserve.path).
    try {
      const QString reserveFile = QDir(ProgramDir).filePath(QStringLiteral("reserve.path"));
      QFile reserve(reserveFile);
      if (reserve.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(reserve.readAll());
        reserve.close();
        const QString target = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
        if (!target.trimmed().isEmpty() &&
            DatabaseCheck::NamesDatabaseFile(path, QDir(ProgramDir).absoluteFilePath(target))) {
          // Never over the live database: the request is dropped and said once.
          writeEmpty(reserveFile);
          TUtility::Warning(DatabaseCheck::BackupRefusedText());
        } else if (!target.trimmed().isEmpty()) {
          const QString written = QDir(ProgramDir).absoluteFilePath(target);
          DatabaseCopy::CopyLive(path, written, adoConnection.BusyTimeoutMs);
          // The backup opens on its own: the template files go beside it.
          const QDir from = QFileInfo(path).absoluteDir();
          const QDir beside = QFileInfo(written).absoluteDir();
          if (from != beside)
            for (const QString& name : {QStringLiteral("data.print"), QStringLiteral("sales.print")})
              if (QFileInfo::exists(from.filePath(name)) && !QFileInfo::exists(beside.filePath(name)))
                DatabaseCopy::CopyLive(from.filePath(name), beside.filePath(name), adoConnection.BusyTimeoutMs);
          writeEmpty(reserveFile);
          TUtility::Info(QStringLiteral("Выполнено резервирование базы данных: ") + QDir::toNativeSeparators(written));
        }
      }
    } catch (const std::exception& e) {
      Log::Write(QStringLiteral("Не удалось выполнить резервирование базы данных"), e.what());
    }

    closeAll();
    DatabasePath = path;
    const QDir folder = QFileInfo(path).absoluteDir();
    if (SchemeAvailable) {
      adoConnection_scheme.SetPath(scheme);
      adoConnection_scheme.Open();
    }
    // A database opened without its template files (a backup, a copy) gets
    // them from the program's own, and the user is told.
    for (const QString& name : {QStringLiteral("data.print"), QStringLiteral("sales.print")}) {
      if (QFileInfo::exists(folder.filePath(name))) continue;
      const QString shipped = QDir(ProgramDir).absoluteFilePath(QStringLiteral("../data/") + name);
      if (!QFileInfo::exists(shipped)) continue;
      try {
        DatabaseCopy::CopyLive(shipped, folder.filePath(name), adoConnection.BusyTimeoutMs);
      } catch (const std::exception& e) {
        Log::Write(QStringLiteral("Не удалось создать ") + folder.filePath(name), e.what());
        continue;
      }
      {
        TUtility::Info(QStringLiteral("Рядом с базой данных не было файла ") + folder.filePath(name) +
                       QStringLiteral(": он создан из файла программы ") + QDir::cleanPath(shipped) +
                       QStringLiteral("."));
      }
    }
    ConnectPrint.SetPath(folder.filePath(QStringLiteral("data.print")));
    ConnectPrint.Open();
    SalesPrint.SetPath(folder.filePath(QStringLiteral("sales.print")));
    SalesPrint.Open();
    adoConnection.SetPath(path);
    adoConnection.Open();  // runs adoConnectionAfterConnect
    return true;
  } catch (const std::exception& e) {
    closeAll();
    TUtility::Warning(QStringLiteral("Ошибка соединения с базой данных\n") + errorText(e));
    return false;
  }
}

void Tdata::adoConnectionAfterConnect() {
  // Made once: the connection may be reopened by one of these very queries.
  if (!SmartQuery1) SmartQuery1 = std::make_unique<TSmartQuery>(&adoConnection);
  if (!SmartQuery2) SmartQuery2 = std::make_unique<TSmartQuery>(&adoConnection);
  if (!SmartQuery3) SmartQuery3 = std::make_unique<TSmartQuery>(&adoConnection);
  if (SchemeAvailable) UpgradeSchema();
  // Indexes that older databases lack; the upgrade adds indexes only when the
  // schema version changes.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixProductsGroup ON Products (f_Group)"));
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixProductOperationsProd ON ProductOperations (f_prod)"));
  // The product reports find a sale line's product by its name.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixProductsName ON Products (f_Name)"));
  // The mailing's recipients by task, covering the history's letter counts.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixSendTaskId ON SendTask (f_id, f_state, f_eid)"));
  // The files of a relation are read per relation.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixRelFilesRel ON RelFiles (f_Rel)"));
  // The client reports' period with the client's number (access by number).
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientsCreateDateNumber ON Clients (f_createDate, f_InternalId)"));
  // The relations reports: a client's short name by his number.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientsNumberShortName ON Clients (f_InternalId, f_ShortName)"));
  // A user's folder list: the folder of each of his clients by its number.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientsNumberFolder ON Clients (f_InternalId, f_folder)"));
  // A user's openings, where his client list starts.
  ExecDirect(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientUsersUser ON ClientUsers (f_user, f_client)"));
  // The lists' parameter columns read a client's value from the index alone;
  // the narrower index it replaces would only slow the writes.
  if (ExecDirect(QStringLiteral(
          "CREATE INDEX IF NOT EXISTS ixOtherListClientTypeValue ON OtherList (f_Client, f_Type, f_Value)")))
    ExecDirect(QStringLiteral("DROP INDEX IF EXISTS ixOtherListClientType"));
  // The clients nobody is listed for, kept by triggers, where a user's list
  // finds them; without them his list reads every client (and still works).
  try {
    DatabaseFactory::AddUnlistedClients(adoConnection);
  } catch (const std::exception& e) {
    if (upgradeMetBusyFile()) m_upgradeOk = false;
    Log::Write(QStringLiteral("Список открытых клиентов не создан: ") + errorText(e));
  }
}

void Tdata::SetDatabasePath(const QString& path) {
  QDir::setCurrent(ProgramDir);
  ProgramFolder::WritePathFile(ProgramDir, path);
}

bool Tdata::ExecDirect(const QString& sql) {
  try {
    adoConnection.Exec(sql);
    return true;
  } catch (const std::exception&) {
    if (upgradeMetBusyFile()) m_upgradeOk = false;
    return false;
  }
}

void Tdata::renameSaleResults() {
  static const char* const names[] = {"Открыта / заинтересованность", "Закрыта: оплата", "Закрыта: отказ"};
  try {
    TDataSet q(&adoConnection);
    q.SQL = QStringLiteral("SELECT * FROM SaleResult ORDER By f_Id");
    q.Open();
    const int existing = q.RecordCount();
    const bool hasIndex = q.FieldIndex(QStringLiteral("f_Index")) >= 0;
    for (int i = 0; i < 3; ++i) {
      const QString name = QString::fromUtf8(names[i]);
      if (i < existing) {
        q.MoveTo(i);
        if (q.Value(QStringLiteral("f_Name")).toString() == name) continue;
        q.Edit();
      } else {
        // A database with fewer results gets the missing ones.
        q.Insert();
        if (hasIndex) q.SetFieldValue(QStringLiteral("f_Index"), i);
      }
      q.SetFieldValue(QStringLiteral("f_Name"), name);
      q.Post();
    }
  } catch (const std::exception& e) {
    TUtility::Warning(errorText(e));
  }
}

void Tdata::runUpdateScript() {
  const QString name = QDir::cleanPath(QDir(ProgramDir).absoluteFilePath(QStringLiteral("../update.sql")));
  try {
    const UpdateScript::TOutcome outcome = UpdateScript::Run(adoConnection, name);
    for (const QString& statement : outcome.FailedStatements)
      TUtility::Warning(QStringLiteral("Не удалось выполнить запрос: ") + statement);
    m_updateNotice = outcome;
  } catch (const std::exception& e) {
    // The database refused the run (busy): the script stays for the next start.
    TUtility::Warning(QStringLiteral("Файл обновления ../update.sql не выполнен.\n") + errorText(e));
  }
}

void Tdata::ShowInterruptedMailingsNotice(const TSession& session) {
  // The guest can resume nothing.
  if (m_interruptedMailings.isEmpty() || !session.LoggedIn || session.IsGuest()) return;
  TUtility::Info(MailRun::InterruptedNotice(m_interruptedMailings));
  m_interruptedMailings.clear();
}

void Tdata::ShowUpdateScriptNotice(const TSession& session) {
  if (m_updateNotice.Notice.isEmpty() || !session.IsAdmin()) return;
  TUtility::Warning(m_updateNotice.Notice);
  try {
    UpdateScript::RecordNotice(adoConnection, m_updateNotice.Hash, m_updateNotice.NoticeState);
  } catch (const std::exception&) {
    // Said again at a later start.
  }
  m_updateNotice = {};
}
