#include "LoginService.h"

#include "PasswordHash.h"
#include "Seams.h"
#include "TConnection.h"
#include "TSession.h"
#include "TSmartQuery.h"

namespace LoginService {

namespace {
bool isHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }
bool flag(const TSmartQuery& q, const char* name) { return q.GetValue(QString::fromLatin1(name)).toBool(); }
}  // namespace

QStringList LoginNames(TConnection& db, bool* usersExist) {
  TSmartQuery users(&db);
  users.Open(QStringLiteral("SELECT f_Login FROM Users ORDER BY f_Id"));
  if (usersExist) *usersExist = users.HasRecords();
  TSmartQuery reg(&db);
  reg.Open(QStringLiteral("SELECT f_ShowLogins FROM Reg"));
  if (reg.HasRecords() && reg.GetValue(QStringLiteral("f_ShowLogins")).toBool()) return {};
  QStringList names;
  while (users.Next()) names << users.GetValue(QStringLiteral("f_Login")).toString();
  return names;
}

QString Login(TConnection& db, const QString& typedLogin, const QString& password, TSession& session) {
  // Logins are stored without surrounding blanks: a blank typed before or
  // after one is not part of it.
  const QString login = typedLogin.trimmed();
  if (login.isEmpty() || password.isEmpty()) return QStringLiteral("Не указан логин или пароль");
  // The login matches without regard to case (Cyrillic too); the password
  // is checked here against the stored hash.
  TSmartQuery q(&db);
  q.OpenWithParams(QStringLiteral("SELECT * FROM Users WHERE f_Login = @0 ORDER BY f_Id"), {login});
  bool found = false;
  while (q.Next()) {
    const QString stored = q.GetValue(QStringLiteral("f_Password")).toString();
    if (isHash(stored) ? PasswordHash::Verify(stored, password)
                       : (!q.Query->Value(QStringLiteral("f_Password")).isNull() && stored == password)) {
      if (!isHash(stored)) q.SetValue(QStringLiteral("f_Password"), PasswordHash::Hash(password));
      found = true;
      break;
    }
  }
  if (!found) return QStringLiteral("Неверный логин или пароль");

  TSession s;
  s.UserLogin = q.GetValue(QStringLiteral("f_Login")).toString();  // the stored spelling
  s.UserId = q.GetValue(QStringLiteral("f_Id")).toInt();
  s.UserAccess = q.Query->Value(QStringLiteral("f_Access")).toString();
  s.SokrFioKont = q.Query->Value(QStringLiteral("f_SokrFioKont")).toString();
  s.ShowRememberAllUsers = flag(q, "f_ShowRememberAllUsers");
  s.MayChangeCollections = flag(q, "f_mayChangeCollections");
  s.ShowHelp = flag(q, "f_ShowHelp");
  s.CanReestr = flag(q, "f_can_reestr");
  s.CanSklad = flag(q, "f_can_sklad");
  s.CanReport = flag(q, "f_can_report");
  s.CanCalendar = flag(q, "f_can_calendar");
  s.CanSender = flag(q, "f_can_sender");
  s.CanAdress = flag(q, "f_can_Adress");
  s.CanContacts = flag(q, "f_can_contacts");
  s.CanRelations = flag(q, "f_can_relations");
  s.CanRecvizit = flag(q, "f_can_recvizit");
  s.CanRemembers = flag(q, "f_can_remembers");
  s.CanFiles = flag(q, "f_can_files");
  s.CanComment = flag(q, "f_can_comment");
  s.CanAccess = flag(q, "f_can_access");
  s.CanDopClient = flag(q, "f_can_dop_client");
  s.CanDopSale = flag(q, "f_can_dop_sale");
  s.CanDocsClient = flag(q, "f_can_docs_client");
  s.CanMainClient = flag(q, "f_can_main_client");

  TSmartQuery sys(&db);
  sys.Open(QStringLiteral("SELECT * FROM SysParam"));
  if (sys.HasRecords()) {
    s.AutoNumberDocs = sys.GetValue(QStringLiteral("f_AvtonumDoc")).toBool();
    s.AutoCreateDocs = sys.GetValue(QStringLiteral("f_avtodoccreate")).toBool();
  }

  s.EnterCode = int(Seams::RandomInt(1, 999999));
  // A guest may change nothing, whatever the flags of his row say.
  s.MainMayChangeCollections = !s.IsGuest() && (s.MayChangeCollections || s.UserAccess == kRoleAdmin);
  s.MayDeleteTemplates =
      !s.IsGuest() && (q.GetValue(QStringLiteral("f_delitShablon")).toBool() || s.UserAccess == kRoleAdmin);
  // A later login of the same account elsewhere overwrites the code, which
  // the session check of the main window notices.
  q.SetValue(QStringLiteral("f_EnterCode"), s.EnterCode);
  s.LoggedIn = true;
  session = s;
  return {};
}

}  // namespace LoginService
