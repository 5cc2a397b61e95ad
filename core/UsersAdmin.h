#pragma once
#include <QString>
#include <array>

class TConnection;
struct TSession;

// One rights flag of an account: its column in Users, the check box of the
// account dialog (objectName) and the box's caption.
struct TRightsFlag {
  const char* Column;
  const char* Box;
  const char* Caption;  // UTF-8
  bool Allow;           // true: switches a main-window tab on; false: hides a part of the card
};

inline constexpr int kRightsFlagCount = 17;
// The seventeen flags in the order the dialog shows them: five allow flags,
// then twelve forbid flags.
const std::array<TRightsFlag, kRightsFlagCount>& RightsFlags();

// An account as the users window edits it.
struct TUserAccount {
  int Id = 0;        // 0: a new account
  QString Login;
  QString Password;  // the typed password; empty on an existing account keeps the stored hash
  QString Access;    // role
  bool MayChangeCollections = false;
  bool DelitShablon = false;
  std::array<bool, kRightsFlagCount> Flags{};  // in RightsFlags() order

  // What a new account starts with: role "пользователь", both permissions,
  // every main-window tab allowed, nothing of the card forbidden.
  static TUserAccount NewDefaults();
};

// Keeping the user accounts. Every change checks that the acting user is an
// administrator and returns the refusal or failure text (empty on success).
namespace UsersAdmin {

QString AdminOnlyText();       // "Команда доступна только администратору."
QString NeedLoginAndPassword();  // "Необходимо указать имя пользователя и пароль"
QString LastAdminText();       // "В программе должен оставаться один администратор."
QString DuplicateLoginText(const QString& login);

// The refusal text for anyone but an administrator; empty for an administrator.
QString CheckAdmin(const TSession& actor);

// The stored account without its password. Throws TAppError when it is gone.
TUserAccount Load(TConnection& db, int id);
int AdminCount(TConnection& db);
// The account is an administrator and no other administrator exists.
bool IsLastAdmin(TConnection& db, int id);
// Another account (not exceptId) has this login, compared without regard to
// case in every alphabet.
bool LoginTaken(TConnection& db, const QString& login, int exceptId);

// Inserts (Id 0; Id is set) or updates the account. The login is stored
// without surrounding blanks. A new administrator always gets both
// permissions; the last administrator keeps his role.
QString Save(TConnection& db, const TSession& actor, TUserAccount& account);
// Deletes the account and its reminders; its client openings and history stay.
QString Delete(TConnection& db, const TSession& actor, int id);

// The box "Показывать список логинов при входе в систему" shows the negation of Reg.f_ShowLogins.
bool ShowLoginsChecked(TConnection& db);
QString SetShowLoginsChecked(TConnection& db, const TSession& actor, bool checked);

}  // namespace UsersAdmin
