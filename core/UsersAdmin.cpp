/*
 * Loads, stores and deletes the accounts in Users, and reads and writes the login-list switch in
 * Reg. An account comes from Load or NewDefaults, is edited, and goes back through Save, its flags
 * tied to their columns by position in RightsFlags(). Save, Delete and SetShowLoginsChecked test
 * the acting user first and return a text that is empty on success. Save and Delete check for the
 * last administrator inside the transaction that writes, so the answer still holds when the row
 * changes.
 */
#include "UsersAdmin.h"

#include "Errors.h"
#include "PasswordHash.h"
#include "Settings.h"
#include "TConnection.h"
#include "TSession.h"
#include "TSmartQuery.h"

const std::array<TRightsFlag, kRightsFlagCount>& RightsFlags() {
  // Load, Save and NewDefaults pair entry i with Flags[i], so reordering the entries also changes
  // the meaning of any index used elsewhere.
  static const std::array<TRightsFlag, kRightsFlagCount> flags = {{
      {"f_can_reestr", "can_reestr", "Разрешить \"Продажи/Документы\"", true},
      {"f_can_sklad", "can_sklad", "Разрешить \"Товары/Услуги/Поставщики\"", true},
      {"f_can_report", "can_report", "Разрешить \"Отчеты\"", true},
      {"f_can_calendar", "can_calendar", "Разрешить \"Календарь\"", true},
      {"f_can_sender", "can_sender", "Разрешить \"Рассылка\"", true},
      {"f_can_contacts", "can_contacts", "Запретить \"Контакты\"", false},
      {"f_can_Adress", "can_Adress", "Запретить \"Адреса\"", false},
      {"f_can_relations", "can_relations", "Запретить \"Отношения\"", false},
      {"f_can_recvizit", "can_recvizit", "Запретить \"Реквизиты и банки\"", false},
      {"f_can_remembers", "can_remembers", "Запретить \"Напоминания\"", false},
      {"f_can_files", "can_files", "Запретить \"Файлы\"", false},
      {"f_can_comment", "can_comment", "Запретить \"Примечание\"", false},
      {"f_can_access", "can_access", "Запретить \"Доступ\"", false},
      {"f_can_dop_client", "can_dop_client", "Запретить настройку доп. параметров клиента", false},
      {"f_can_dop_sale", "can_dop_sale", "Запретить настройку доп. параметров продажи", false},
      {"f_can_docs_client", "can_DocsClient", "Запретить \"Продажи/Документы\"", false},
      {"f_can_main_client", "can_MainClient", "Запретить \"Основные\"", false},
  }};
  return flags;
}

TUserAccount TUserAccount::NewDefaults() {
  TUserAccount a;
  a.Access = kRoleUser;
  a.MayChangeCollections = true;
  a.DelitShablon = true;
  // Allow doubles as the starting value: an allow flag starts true (the tab is on), a forbid flag
  // starts false (nothing is hidden).
  for (int i = 0; i < kRightsFlagCount; ++i) a.Flags[i] = RightsFlags()[i].Allow;
  return a;
}

namespace UsersAdmin {

QString AdminOnlyText() { return QStringLiteral("Команда доступна только администратору."); }
QString NeedLoginAndPassword() { return QStringLiteral("Необходимо указать имя пользователя и пароль"); }
QString LastAdminText() { return QStringLiteral("В программе должен оставаться один администратор."); }
QString DuplicateLoginText(const QString& login) {
  return QStringLiteral("Пользователь с именем \"%1\" уже существует. Укажите другое имя.").arg(login);
}

QString CheckAdmin(const TSession& actor) { return actor.IsAdmin() ? QString() : AdminOnlyText(); }

TUserAccount Load(TConnection& db, int id) {
  TSmartQuery q(&db);
  q.OpenWithParams(QStringLiteral("SELECT * FROM Users WHERE f_Id = @0"), {id});
  if (!q.HasRecords()) throw TAppError(QStringLiteral("Учетная запись не найдена. Обновите список пользователей."));
  TUserAccount a;
  a.Id = id;
  a.Login = q.Query->Value(QStringLiteral("f_Login")).toString();
  a.Access = q.Query->Value(QStringLiteral("f_Access")).toString();
  a.MayChangeCollections = q.GetValue(QStringLiteral("f_mayChangeCollections")).toBool();
  a.DelitShablon = q.GetValue(QStringLiteral("f_delitShablon")).toBool();
  for (int i = 0; i < kRightsFlagCount; ++i)
    a.Flags[i] = q.GetValue(QString::fromLatin1(RightsFlags()[i].Column)).toBool();
  // Password stays empty, so saving a loaded account unchanged keeps its stored hash.
  return a;
}

int AdminCount(TConnection& db) {
  return db.Scalar(QStringLiteral("SELECT count(*) FROM Users WHERE f_Access = @0"), {kRoleAdmin}).toInt();
}

bool IsLastAdmin(TConnection& db, int id) {
  const QString role = db.Scalar(QStringLiteral("SELECT f_Access FROM Users WHERE f_Id = @0"), {id}).toString();
  // An unknown id gives an empty role and so false. With one administrator the count 1 is below 2
  // and he is the last; with two he is not.
  return role == kRoleAdmin && AdminCount(db) < 2;
}

// Save passes the account's own Id as exceptId, so keeping or recasing a login does not clash with
// itself.
bool LoginTaken(TConnection& db, const QString& login, int exceptId) {
  // f_Login carries the Unicode case-insensitive collation: "Иван" = "иван".
  return db.Scalar(QStringLiteral("SELECT count(*) FROM Users WHERE f_Login = @0 AND f_Id <> @1"), {login, exceptId})
             .toInt() > 0;
}

QString Save(TConnection& db, const TSession& actor, TUserAccount& account) {
  if (QString refusal = CheckAdmin(actor); !refusal.isEmpty()) return refusal;
  // Blanks around a login are never part of it: "Иван " would look like a
  // second "Иван" in the login list, and a login of blanks only is no login.
  account.Login = account.Login.trimmed();
  // A password is required only for a new account; on an existing one an empty password means no
  // change.
  if (account.Login.isEmpty() || (account.Id == 0 && account.Password.isEmpty())) return NeedLoginAndPassword();
  if (account.Access != kRoleAdmin && account.Access != kRoleUser && account.Access != kRoleGuest)
    return QStringLiteral("Не выбраны права доступа");

  // Hashing is slow on purpose: do it before the write lock is taken.
  const QString hash = account.Password.isEmpty() ? QString() : PasswordHash::Hash(account.Password);

  // The check and the write under one write lock, so that two workstations
  // cannot store the same login at the same moment.
  TTransaction t(db);
  // The refusals from here on return before anything has been written.
  if (LoginTaken(db, account.Login, account.Id)) return DuplicateLoginText(account.Login);
  if (account.Id != 0) {
    // An UPDATE that matches no row raises no error, so an account deleted meanwhile has to be
    // looked for, or the save would seem to succeed.
    if (!db.Scalar(QStringLiteral("SELECT count(*) FROM Users WHERE f_Id = @0"), {account.Id}).toInt())
      return QStringLiteral("Учетная запись не найдена. Обновите список пользователей.");
    // Only a change away from the administrator role can remove the last one; his other fields
    // stay editable.
    if (account.Access != kRoleAdmin && IsLastAdmin(db, account.Id)) return LastAdminText();
  } else if (account.Access == kRoleAdmin) {
    // This applies to new administrators only: a user promoted later keeps the two permissions as
    // passed in.
    account.MayChangeCollections = true;
    account.DelitShablon = true;
  }

  // Columns and values grow in step, because a value's position is its placeholder number. Names
  // come from fixed text and go into the SQL; whatever the user typed is bound.
  QStringList columns{QStringLiteral("f_Login"), QStringLiteral("f_Access"), QStringLiteral("f_mayChangeCollections"),
                      QStringLiteral("f_delitShablon")};
  QVariantList values{account.Login, account.Access, account.MayChangeCollections, account.DelitShablon};
  for (int i = 0; i < kRightsFlagCount; ++i) {
    columns << QString::fromLatin1(RightsFlags()[i].Column);
    values << account.Flags[i];
  }
  // Without a new hash the column is left out, so the UPDATE does not touch the stored password.
  if (!hash.isEmpty()) {
    columns << QStringLiteral("f_Password");
    values << hash;
  }
  if (account.Id == 0) {
    // A new user starts with reminder pop-ups on, half an hour ahead.
    columns << QStringLiteral("f_rememberTime");
    values << QVariant(Settings::kNewUserReminderLead);
    QStringList marks;
    // A new account has 4 fixed columns, 17 flags, the password and the reminder time: 23 columns,
    // numbered @0 to @22.
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("@%1").arg(i);
    db.Exec(QStringLiteral("INSERT INTO Users (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")),
                                                                      marks.join(QStringLiteral(", "))),
            values);
    account.Id = int(db.LastInsertId());
  } else {
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) sets << QStringLiteral("%1 = @%2").arg(columns[i]).arg(i);
    // The id follows the column values, so its placeholder number equals the column count: without
    // a password 21 columns take @0 to @20 and the id is @21.
    values << account.Id;
    db.Exec(QStringLiteral("UPDATE Users SET %1 WHERE f_Id = @%2").arg(sets.join(QStringLiteral(", "))).arg(columns.size()),
            values);
  }
  t.Commit();
  // Cleared only after the commit: a refused save keeps the typed password for another try, and a
  // later save of the same object does not hash it again.
  account.Password.clear();
  return {};
}

QString Delete(TConnection& db, const TSession& actor, int id) {
  if (QString refusal = CheckAdmin(actor); !refusal.isEmpty()) return refusal;
  TTransaction t(db);
  // For an id that no longer exists this is false, both deletes match no account, and the result
  // is success.
  if (IsLastAdmin(db, id)) return LastAdminText();
  // Reminders and account go in one transaction, so a failure between the two cannot leave the
  // account without its reminders.
  db.Exec(QStringLiteral("DELETE FROM Remembers WHERE f_user = @0"), {id});
  db.Exec(QStringLiteral("DELETE FROM Users WHERE f_Id = @0"), {id});
  t.Commit();
  return {};
}

bool ShowLoginsChecked(TConnection& db) {
  // No settings row or a null value reads as 0: the box is checked.
  return !db.Scalar(QStringLiteral("SELECT f_ShowLogins FROM Reg ORDER BY f_id LIMIT 1")).toBool();
}

QString SetShowLoginsChecked(TConnection& db, const TSession& actor, bool checked) {
  if (QString refusal = CheckAdmin(actor); !refusal.isEmpty()) return refusal;
  // The stored value is the negation of the box, matching ShowLoginsChecked. There is no WHERE, so
  // every row of Reg gets it.
  db.Exec(QStringLiteral("UPDATE Reg SET f_ShowLogins = @0"), {!checked});
  return {};
}

}  // namespace UsersAdmin
