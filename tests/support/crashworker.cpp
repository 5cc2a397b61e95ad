// Test helper: a workstation that dies. Runs one write of the program on the
// database given as the first argument and kills itself with SIGKILL at the
// chosen row change (the k-th row inserted, updated or deleted, counted from
// 1). Exits with 0 when the write ended before that point.
//   crashworker DB K bulk N         N rows into HistoryJournal in one transaction (small cache)
//   crashworker DB K newclient F    a new client "Убитый" in folder F
//   crashworker DB K folderaccess F the folder access of folder F: user 2 may edit, others nothing
//   crashworker DB K fbfile C       a file added to client C with the Firebird store on (the store's
//                                   database in ORVANTA_FB_DATABASE, SYSDBA's password in ORVANTA_FB_PASSWORD)
//   crashworker - 0 fbterm S        waits for its end in the event loop, after attaching to the
//                                   Firebird store when S is 1; prints "ready", and "closed" after a
//                                   normal close
//   crashworker DB K products N     the product import of N rows ("Товар i", "ID-i", "шт", "10,50")
//   crashworker DB K mail B         the mailing of the first group and template, relations on,
//                                   rows in batches of B; here K counts letters: it dies right
//                                   after the server accepted the K-th, before the run heard so;
//                                   with K 0, when the run has started, before its first letter
//   crashworker DB K mailcommit B   the same mailing; it dies right after the K-th commit of the
//                                   run's own connection (its start is the first, then one per
//                                   batch), before the run file is emptied
#include <sqlite3.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "ClientAccess.h"
#include "ClientFiles.h"
#include "FileStore.h"
#include "FirebirdStore.h"
#include "QuitSignal.h"
#include <QFile>
#include <QTemporaryDir>
#include "ClientMainInfo.h"
#include "Errors.h"
#include "ExcelImport.h"
#include "MailRun.h"
#include "TConnection.h"
#include "TSession.h"

namespace {
int changes = 0;
int killAt = 0;
void onChange(void*, int, const char*, const char*, sqlite3_int64) {
  if (++changes == killAt) std::raise(SIGKILL);
}

// Every connection opened from now on counts its finished COMMITs.
int commits = 0;
int onStatement(unsigned, void*, void* statement, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql && qstrnicmp(sql, "COMMIT", 6) == 0 && ++commits == killAt) std::raise(SIGKILL);
  return 0;
}
int watchCommits(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, onStatement, nullptr);
  return SQLITE_OK;
}

// The real sender; the process dies when the k-th letter has gone.
struct DyingSender : TMailTransport {
  TSmtpSender sender;
  int letters = 0;
  bool dieAtLetters = true;
  TSmtpResult Send(const TSmtpAccount& a, const QString& from, const QString& to, const QByteArray& m) override {
    const TSmtpResult r = sender.Send(a, from, to, m);
    if (dieAtLetters && r.Ok && ++letters == killAt) std::raise(SIGKILL);
    return r;
  }
  void Close() override { sender.Close(); }
};
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 5) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  killAt = QByteArray(argv[2]).toInt();
  const QByteArray what = argv[3];
  const int n = QByteArray(argv[4]).toInt();
  const auto storeName = [] { return qEnvironmentVariable("ORVANTA_FB_DATABASE"); };
  const auto storeAccount = [] {
    return TFbCredentials{QStringLiteral("SYSDBA"), qEnvironmentVariable("ORVANTA_FB_PASSWORD")};
  };
  if (what == "fbterm") {
    QuitSignal::QuitOnTerminate();
    TFbConnection fb;
    try {
      if (n == 1) fb.Connect(storeName(), storeAccount());
    } catch (const TAppError& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
      return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    fb.Disconnect();
    std::printf("closed\n");
    std::fflush(stdout);
    return rc;
  }
  try {
    TConnection c(path);
    c.Open();
    const bool mail = what == "mail" || what == "mailcommit";
    if (!mail) sqlite3_update_hook(c.Handle(), onChange, nullptr);
    TSession admin;
    admin.LoggedIn = true;
    admin.UserId = 1;
    admin.UserLogin = QStringLiteral("admin");
    admin.UserAccess = kRoleAdmin;
    if (what == "bulk") {
      // A cache too small for the transaction: pages reach the file before the commit.
      c.Exec(QStringLiteral("PRAGMA cache_size = 2"));
      TTransaction t(c);
      for (int i = 0; i < n; ++i)
        c.Exec(QStringLiteral("INSERT INTO HistoryJournal (f_type, f_Text) VALUES ('bulk', @0)"),
               {QString(200, QLatin1Char('x')) + QString::number(i)});
      t.Commit();
    } else if (what == "newclient") {
      ClientMainInfo::TMainInfo info;
      info.Name = QStringLiteral("Убитый");
      info.Phone = QStringLiteral("123-45-67");
      info.EMail = QStringLiteral("kill@example.com");
      qint64 number = 0;
      if (ClientMainInfo::SaveNew(c, admin, n, info, nullptr, &number) != ClientMainInfo::TSaveResult::Saved) return 3;
    } else if (what == "folderaccess") {
      QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(c, n);
      for (TFolderRight& r : rights) {
        r.Edit = r.User == 2;
        r.View = r.User == 2;
      }
      const TGrantResult r =
          ClientAccess::SaveFolderAccess(c, ClientAccess::FolderWithSubfolders(c, n), rights, {}, 2);
      if (!r.Ok()) return 4;
    } else if (what == "fbfile") {
      TFbConnection fb;
      fb.Connect(storeName(), storeAccount());
      TFirebirdFileStore store(fb, c);
      QTemporaryDir dir;
      QFile file(dir.filePath(QStringLiteral("письмо.txt")));
      if (!file.open(QIODevice::WriteOnly) || file.write("убитое содержимое") < 0) return 5;
      file.close();
      if (ClientFiles::AddFile(c, store, admin, n, file.fileName(), QStringLiteral("Убитый файл")) !=
          ClientFiles::TResult::Done)
        return 6;
    } else if (what == "products") {
      ExcelImport::TGrid grid;
      grid.Captions = ExcelImport::ProductCaptions();
      for (int i = 1; i <= n; ++i)
        grid.Rows << QStringList{QStringLiteral("Товар %1").arg(i), QStringLiteral("ID-%1").arg(i), QStringLiteral("шт"),
                                 QStringLiteral("10,50")};
      TSession s = admin;
      s.CanSklad = true;
      s.MayChangeCollections = true;
      if (!ExcelImport::ImportProducts(c, s, 0, grid).Error.isEmpty()) return 7;
    } else if (mail) {
      MailRun::TStartValues v;
      QString message;
      const qint64 group = c.Scalar(QStringLiteral("SELECT min(f_id) FROM EMailGroups")).toLongLong();
      const qint64 templ = c.Scalar(QStringLiteral("SELECT min(f_id) FROM EMailTemplates")).toLongLong();
      if (MailRun::Prepare(c, group, templ, v, message) != MailRun::TPrepared::Ready) return 5;
      v.RelationMode = MailRun::kRelationOk;
      v.Relation = {QStringLiteral("Рассылка"), QStringLiteral("E-mail"), QStringLiteral("Письмо"), QDate()};
      v.UserId = 1;
      v.MayChangeCollections = true;
      v.BatchLetters = n;
      v.BatchMs = 1000000;
      DyingSender sender;
      if (what == "mailcommit") {
        sender.dieAtLetters = false;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchCommits));
      }
      MailRun::TMailRun run(v, sender);
      if (what == "mail" && killAt == 0) run.OnStarted = [](int) { std::raise(SIGKILL); };
      bool failed = false;
      run.OnError = [&](const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        failed = true;
      };
      run.Execute();
      if (failed) return 6;
    } else {
      return 2;
    }
  } catch (const TAppError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
    return 1;
  }
  return 0;
}
