/*
 * Turns the answers of a lookup service into named text rows and stores those rows as a client, an
 * own organisation or a bank account. Search posts the query, sorts failures into user texts and
 * log entries, and hands a good body to ReadAnswer, whose apply functions fill the TValues. The
 * Load functions later read the same TValues by row name, so a name used on the filling side must
 * match the one read on the storing side. Search touches no database; each Load function does its
 * writes in one transaction and commits last.
 */
#include "Suggestions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPair>
#include <QVariant>
#include <QVector>
#include <initializer_list>
#include <optional>

#include "ClientAccess.h"
#include "ClientUserChecks.h"
#include "ClientNumbers.h"
#include "Collections.h"
#include "Errors.h"
#include "Log.h"
#include "Seams.h"
#include "TConnection.h"
#include "TLookupClient.h"
#include "TSession.h"
#include "TUtility.h"

namespace Suggestions {

namespace {

// Reference lists the loads fill.
constexpr int kPostList = 3;
constexpr int kCountryList = 4;
constexpr int kStreetList = 5;
constexpr int kCityList = 6;
constexpr int kRegionList = 7;
constexpr int kAreaList = 8;
constexpr int kBasisList = 22;

// EmptyValues creates these rows for a company search. f_EMail is among them although applyParty
// never fills it, so after a search it is empty unless something else sets it.
const QStringList kPartyRows = {
    QStringLiteral("f_Name"),         QStringLiteral("f_ShortName"),   QStringLiteral("f_INN"),
    QStringLiteral("f_KPP"),          QStringLiteral("f_OGNR"),        QStringLiteral("f_OKATO"),
    QStringLiteral("f_OKPO"),         QStringLiteral("f_OKSF"),        QStringLiteral("f_Phone"),
    QStringLiteral("f_EMail"),        QStringLiteral("f_UrFullAddress"), QStringLiteral("f_FirstName"),
    QStringLiteral("f_SecondName"),   QStringLiteral("f_patronymic"),  QStringLiteral("f_Post")};
const QStringList kBankRows = {QStringLiteral("f_Name"), QStringLiteral("f_City"), QStringLiteral("f_BIK"),
                               QStringLiteral("f_KorAccount")};
// The address parts of the address lookup: row names and answer members alike.
const QStringList kAddressParts = {QStringLiteral("country"),       QStringLiteral("region"),
                                   QStringLiteral("city"),          QStringLiteral("city_district"),
                                   QStringLiteral("street"),        QStringLiteral("house"),
                                   QStringLiteral("block"),         QStringLiteral("flat")};
// Paired by position with PartyAddressFields(): entry 0, postal_code, fills PostalCode, entry 1,
// country, fills Country, and so on. Both lists must keep the same order and length, or parts land
// in the wrong rows.
const QStringList kPartyAddressMembers = {QStringLiteral("postal_code"),   QStringLiteral("country"),
                                          QStringLiteral("region"),        QStringLiteral("city"),
                                          QStringLiteral("city_district"), QStringLiteral("street"),
                                          QStringLiteral("house"),         QStringLiteral("block"),
                                          QStringLiteral("flat"),          QStringLiteral("area")};

// The text a row takes from a JSON value.
QString textOf(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Double: {
      // Serialising the number inside an array keeps its digits. QString::number with its default
      // six digits would turn 7707083893 into 7.70708e+09.
      const QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
      return QString::fromUtf8(t.mid(1, t.size() - 2));  // "[123]" → "123"
    }
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
      return {};  // null, array, object
  }
}

// Follows members from a value. Nothing when a member on the way is absent;
// null when one on the way is null or no object.
std::optional<QJsonValue> resolve(QJsonValue v, std::initializer_list<QString> path) {
  for (const QString& name : path) {
    // Checked before each step, so a null or a plain value midway counts as null for the rest of
    // the path. With "name": null, the path name, full_with_opf gives null, while an object
    // lacking full_with_opf gives nothing.
    if (!v.isObject()) return QJsonValue(QJsonValue::Null);
    const QJsonObject o = v.toObject();
    if (!o.contains(name)) return std::nullopt;
    v = o.value(name);
  }
  return v;
}

// An absent member leaves the target as it was; a null one, or one that is an array or object,
// empties it.
void take(const QJsonValue& from, std::initializer_list<QString> path, QString& target) {
  if (const std::optional<QJsonValue> v = resolve(from, path)) target = textOf(*v);
}

// Without a data member the rows stay untouched. A data member that is null empties them, since
// resolve then gives null for every path.
void applyParty(const QJsonObject& s, TValues& v) {
  if (!s.contains(QStringLiteral("data"))) return;
  const QJsonValue d = s.value(QStringLiteral("data"));
  take(d, {QStringLiteral("name"), QStringLiteral("full_with_opf")}, v[QStringLiteral("f_Name")]);
  take(d, {QStringLiteral("name"), QStringLiteral("short_with_opf")}, v[QStringLiteral("f_ShortName")]);
  take(d, {QStringLiteral("address"), QStringLiteral("unrestricted_value")}, v[QStringLiteral("f_UrFullAddress")]);
  const QStringList& fields = PartyAddressFields();
  for (int i = 0; i < fields.size(); ++i)
    take(d, {QStringLiteral("address"), QStringLiteral("data"), kPartyAddressMembers[i]}, v[fields[i]]);
  take(d, {QStringLiteral("inn")}, v[QStringLiteral("f_INN")]);
  take(d, {QStringLiteral("kpp")}, v[QStringLiteral("f_KPP")]);
  take(d, {QStringLiteral("ogrn")}, v[QStringLiteral("f_OGNR")]);
  take(d, {QStringLiteral("okato")}, v[QStringLiteral("f_OKATO")]);
  take(d, {QStringLiteral("okpo")}, v[QStringLiteral("f_OKPO")]);
  take(d, {QStringLiteral("okfs")}, v[QStringLiteral("f_OKSF")]);
  take(d, {QStringLiteral("phones")}, v[QStringLiteral("f_Phone")]);
  take(d, {QStringLiteral("management"), QStringLiteral("post")}, v[QStringLiteral("f_Post")]);
  // The director's name: without a management object the three rows are emptied.
  const std::optional<QJsonValue> management = resolve(d, {QStringLiteral("management")});
  std::optional<QString> name;
  // Assigning QString() still gives the optional a value, so the block below runs and clears the
  // three rows. Only a management object without a name member leaves the optional unset and the
  // rows as they were.
  if (!management || !management->isObject()) name = QString();
  else if (const std::optional<QJsonValue> n = resolve(*management, {QStringLiteral("name")})) name = textOf(*n);
  if (name) {
    const QString blank = QStringLiteral(" ");
    // The fourth word joins the patronymic, so "A B C D" gives A, B and "C D"; a fifth word is
    // dropped.
    const QString fourth = TokenAt(*name, blank, 4);
    v[QStringLiteral("f_FirstName")] = TokenAt(*name, blank, 1);
    v[QStringLiteral("f_SecondName")] = TokenAt(*name, blank, 2);
    v[QStringLiteral("f_patronymic")] = TokenAt(*name, blank, 3) + (fourth.isEmpty() ? QString() : blank + fourth);
  }
}

// Follows the same rule as applyParty: no data member, no change. The name comes from its payment
// form, and payment_city is kept as plain text until LoadBank decides how to store it.
void applyBank(const QJsonObject& s, TValues& v) {
  if (!s.contains(QStringLiteral("data"))) return;
  const QJsonValue d = s.value(QStringLiteral("data"));
  take(d, {QStringLiteral("name"), QStringLiteral("payment")}, v[QStringLiteral("f_Name")]);
  take(d, {QStringLiteral("payment_city")}, v[QStringLiteral("f_City")]);
  take(d, {QStringLiteral("bic")}, v[QStringLiteral("f_BIK")]);
  take(d, {QStringLiteral("correspondent_account")}, v[QStringLiteral("f_KorAccount")]);
}

void applyAddress(const QJsonObject& s, TValues& v) {
  // The full address stands beside data in the suggestion, not inside it, so it is taken before
  // the check for data and survives its absence.
  take(s, {QStringLiteral("unrestricted_value")}, v[QStringLiteral("f_UrFullAddress")]);
  if (!s.contains(QStringLiteral("data"))) return;
  const QJsonValue d = s.value(QStringLiteral("data"));
  for (const QString& part : kAddressParts) take(d, {part}, v[part]);
}

// The key must not reach the user through an answer that repeats it.
QString withoutKey(QString text, const QString& key) {
  // Trimmed, so that blanks around the configured key do not hide a match. The check for an empty
  // key is needed because QString::replace with an empty search text would put the asterisks
  // between all characters.
  const QString k = key.trimmed();
  if (!k.isEmpty()) text.replace(k, QStringLiteral("***"));
  return text;
}

QString text(const TValues& v, const char* name) { return TUtility::SqlText(v.value(QString::fromLatin1(name))); }

// "Surname Name Patronymic" of the director rows.
QString directorName(const TValues& v) {
  return text(v, "f_FirstName") + QLatin1Char(' ') + text(v, "f_SecondName") + QLatin1Char(' ') +
         text(v, "f_patronymic");
}

using TColumns = QVector<QPair<QString, QVariant>>;

// The Clients columns a company load writes.
TColumns clientColumns(TConnection& db, const TValues& v, bool mayAdd) {
  // Gives 38 columns: 11 copied from rows of the same name and 9 address columns for each of three
  // groups. The callers may append or remove columns, since the markers are numbered only when the
  // statement is built.
  TColumns c;
  for (const char* row : {"f_Name", "f_ShortName", "f_INN", "f_KPP", "f_OGNR", "f_OKATO", "f_OKPO", "f_OKSF",
                          "f_Phone", "f_EMail", "f_UrFullAddress"})
    c.append({QString::fromLatin1(row), text(v, row)});
  // Looks up a row's text in a reference list and gives the id that the client columns store
  // instead of the text. mayAdd passes on whether the user may change the lists.
  const auto listId = [&](int list, const char* field) {
    return Collections::GetValueId(db, QString::number(list), text(v, field), mayAdd);
  };
  // Resolved once before the loop, because the three address groups share the ids. The area column
  // is fed by the CityDistrict row, not by the row named Area.
  const QString country = listId(kCountryList, "Country"), region = listId(kRegionList, "Region"),
                area = listId(kAreaList, "CityDistrict"), city = listId(kCityList, "City"),
                street = listId(kStreetList, "Street");
  // The service gives one address, so it goes to all three groups: City fills f_UrCity, f_FactCity
  // and f_CorrCity alike. House, block and flat are stored as text, not as list ids.
  for (const QString& group : {QStringLiteral("f_Ur"), QStringLiteral("f_Fact"), QStringLiteral("f_Corr")}) {
    c.append({group + QStringLiteral("Country"), country});
    c.append({group + QStringLiteral("Index"), text(v, "PostalCode")});
    c.append({group + QStringLiteral("Region"), region});
    c.append({group + QStringLiteral("Area"), area});
    c.append({group + QStringLiteral("City"), city});
    c.append({group + QStringLiteral("Street"), street});
    c.append({group + QStringLiteral("House"), text(v, "House")});
    c.append({group + QStringLiteral("Housing"), text(v, "Block")});
    c.append({group + QStringLiteral("Office"), text(v, "Flat")});
  }
  return c;
}

// The director as a contact person of the client.
void addDirector(TConnection& db, const TValues& v, qint64 client, bool mayAdd) {
  const QString fullName = directorName(v);
  const QString post = text(v, "f_Post");
  // The name parts cross over here: the row f_FirstName holds the first word of the director's
  // name, the surname, and goes to the column f_SecondName, while the row f_SecondName goes to
  // f_FirstName. Post and basis are stored as list ids, with their texts in separate columns.
  db.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_FirstName, f_SecondName, f_Patronymic, "
                         "f_Post, f_FIORod, f_PostRod, f_Osnovanie, f_osnovanieRod) "
                         "VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8, @9)"),
          {client, fullName, text(v, "f_SecondName"), text(v, "f_FirstName"), text(v, "f_patronymic"),
           Collections::GetValueId(db, QString::number(kPostList), post, mayAdd), fullName, post,
           Collections::GetValueId(db, QString::number(kBasisList), QStringLiteral("устав"), mayAdd),
           QStringLiteral("устава")});
}

// UPDATE table SET columns WHERE key = id; false when no row has the id.
bool updateRow(TConnection& db, const QString& table, const TColumns& columns, const QString& key, qint64 id) {
  QStringList sets;
  QVariantList values;
  for (const auto& [name, value] : columns) {
    // The marker takes the size before the value is appended, so it equals the value's index. Two
    // columns give "a = @0, b = @1", and the key gets @2.
    sets << name + QStringLiteral(" = @") + QString::number(values.size());
    values << value;
  }
  // Table, column and key names become part of the statement text and only the values are bound,
  // so the names must be constants of the code and never input.
  const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = @%4")
                          .arg(table, sets.join(QStringLiteral(", ")), key, QString::number(values.size()));
  values << id;
  db.Exec(sql, values);
  // Read directly after the statement, before another one can replace the count.
  return db.Changes() > 0;
}

// Numbers its markers as updateRow does and returns the id of the new row. The columns may come in
// any order, since names and markers are built side by side.
qint64 insertRow(TConnection& db, const QString& table, const TColumns& columns) {
  QStringList names, markers;
  QVariantList values;
  for (const auto& [name, value] : columns) {
    names << name;
    markers << QLatin1Char('@') + QString::number(values.size());
    values << value;
  }
  db.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))),
          values);
  return db.LastInsertId();
}

}  // namespace

QString Path(TLookup lookup) {
  switch (lookup) {
    case TLookup::Party: return kPartyPath;
    case TLookup::Bank: return kBankPath;
    case TLookup::Address: return kAddressPath;
  }
  return {};
}

QString NotFoundText(TLookup lookup) {
  const QString what = lookup == TLookup::Party ? QStringLiteral("ИНН")
                       : lookup == TLookup::Bank ? QStringLiteral("БИК")
                                                 : QStringLiteral("индекс");
  return QStringLiteral("Данные не найдены! Возможно введен не корректный ") + what + QLatin1Char('!');
}

const QStringList& PartyAddressFields() {
  // Static, so the returned reference stays valid and the list is built once.
  static const QStringList fields = {QStringLiteral("PostalCode"), QStringLiteral("Country"),
                                     QStringLiteral("Region"),     QStringLiteral("City"),
                                     QStringLiteral("CityDistrict"), QStringLiteral("Street"),
                                     QStringLiteral("House"),      QStringLiteral("Block"),
                                     QStringLiteral("Flat"),       QStringLiteral("Area")};
  return fields;
}

TValues EmptyValues(TLookup lookup) {
  TValues v;
  const QStringList names = lookup == TLookup::Party  ? kPartyRows + PartyAddressFields()
                            : lookup == TLookup::Bank ? kBankRows
                                                      : QStringList{QStringLiteral("f_UrFullAddress")} + kAddressParts;
  // Every row of the lookup exists from the start, so a member the answer lacks shows as empty
  // text and nothing of an earlier search remains.
  for (const QString& name : names) v.insert(name, QString());
  return v;
}

QString TokenAt(const QString& text, const QString& delimiter, int n) {
  // Tokens count from 1. With an empty delimiter the whole text is token 1 and there are no
  // others.
  if (n < 1 || delimiter.isEmpty()) return n == 1 ? text : QString();
  // Empty pieces are kept, so two blanks in a row yield an empty token: in "A  B" token 2 is empty
  // and token 3 is B.
  const QStringList pieces = text.split(delimiter, Qt::KeepEmptyParts);
  return n <= pieces.size() ? pieces[n - 1] : QString();
}

TAnswer ReadAnswer(TLookup lookup, const QByteArray& body, TValues& values) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  // Unusable means the body is not the expected JSON shape, NotFound that the suggestions array is
  // there but empty. In both cases the values have not been touched.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return TAnswer::Unusable;
  const QJsonValue suggestions = doc.object().value(QStringLiteral("suggestions"));
  if (!suggestions.isArray()) return TAnswer::Unusable;
  const QJsonArray list = suggestions.toArray();
  if (list.isEmpty()) return TAnswer::NotFound;
  // The suggestions are applied in order to the same rows: a later one overwrites what it carries,
  // and a member it lacks keeps the value from before.
  for (const QJsonValue& item : list) {
    if (!item.isObject()) continue;  // no data in it
    const QJsonObject s = item.toObject();
    switch (lookup) {
      case TLookup::Party: applyParty(s, values); break;
      case TLookup::Bank: applyBank(s, values); break;
      case TLookup::Address: applyAddress(s, values); break;
    }
  }
  return TAnswer::Found;
}

TSearchResult Search(const TLookupClient& client, TLookup lookup, const QString& query, TValues& values) {
  // Cleared before the request, so a failed, cancelled or fruitless search leaves empty rows and
  // not those of the previous one.
  values = EmptyValues(lookup);
  TSearchResult result;
  const TLookupReply reply = client.Post(Path(lookup), query);
  // Sets both user texts and writes the log. Only detail is stripped of the key here; reason is
  // shown and logged as it stands, so a caller that builds it from outside text must strip it
  // first, as the default case below does.
  const auto fail = [&](const QString& reason, const QString& detail, const QString& memoNote = {}) {
    result.Memo = memoNote.isEmpty() ? reason : reason + QLatin1Char('\n') + memoNote;
    result.Message = kLoadFailed + QLatin1Char('\n') + reason;
    Log::Write(QStringLiteral("Сервис подсказок: ") + reason, withoutKey(detail, client.Key));
  };
  if (!reply.Answered()) {
    switch (reply.Failure) {
      case TLookupFailure::Cancelled:
        // Cancelling is the user's own act, so it sets no Message and writes nothing to the log.
        result.Cancelled = true;
        result.Memo = kCancelledText;
        break;
      case TLookupFailure::Timeout:
        fail(kTimeoutText, reply.Detail);
        break;
      case TLookupFailure::Unreachable:
        fail(kUnavailableText, reply.Detail);
        break;
      default:
        fail(withoutKey(reply.Error, client.Key) + QLatin1Char('.'), reply.Detail);
        break;
    }
    return result;
  }
  // A refusal's body may be the server's own page or English: it goes to the log only.
  const QString detail = QStringLiteral("HTTP %1: %2").arg(reply.Status).arg(QString::fromUtf8(reply.Body.left(2000)));
  // The service answered, but with a refusal. The status picks the text: 401 and 403 point to the
  // key, 402 and 429 to the limit, 500 and above to an unavailable service, and others, such as
  // 400, get the general refusal. The status also goes to the memo.
  if (!reply.Success()) {
    QString reason;
    if (reply.Status == 401 || reply.Status == 403) reason = kKeyText;
    else if (reply.Status == 402 || reply.Status == 429) reason = kLimitText;
    else if (reply.Status >= 500) reason = kUnavailableText;
    else reason = QStringLiteral("Сервис подсказок отклонил запрос.");
    fail(reason, detail, QStringLiteral("Код ответа сервиса: %1").arg(reply.Status));
    return result;
  }
  // An empty answer is an answer that found nothing.
  if (reply.Body.trimmed().isEmpty()) {
    // Handled before ReadAnswer, which would call an empty body Unusable because it does not parse
    // as JSON.
    result.Answer = TAnswer::NotFound;
    result.Message = NotFoundText(lookup);
    return result;
  }
  // Reads into a copy; the caller's values are replaced only when the answer is Found.
  TValues found = values;
  result.Answer = ReadAnswer(lookup, reply.Body, found);
  if (result.Answer == TAnswer::Unusable) {
    fail(kUnreadableText, detail);
    return result;
  }
  // The memo shows the whole answer, also when nothing was found, with the key masked in case the
  // body repeats it.
  result.Memo = withoutKey(QString::fromUtf8(reply.Body), client.Key);
  if (result.Answer == TAnswer::Found) values = found;
  else result.Message = NotFoundText(lookup);
  return result;
}

// The client is created first because its number is needed for the user's access, the folder's
// access and the director's contact. Folder 0 stands for no folder: neither the column nor the
// folder's access is set. Commit comes last, so an exception in any step means the new client is
// not committed without the others.
qint64 LoadPartyToNewClient(TConnection& db, const TSession& session, const TValues& values, int folder) {
  const bool mayAdd = Collections::MayChangeCollections(session);
  TTransaction transaction(db);
  TColumns columns = clientColumns(db, values, mayAdd);
  columns.append({QStringLiteral("f_vladelec"), session.UserLogin});
  columns.append({QStringLiteral("f_createDate"), Seams::Today()});
  if (folder != 0) columns.append({QStringLiteral("f_folder"), folder});
  const qint64 client = ClientNumbers::CreateClient(db, columns);
  ClientUserChecks::OpenNewClient(db, client, session.UserId);
  if (folder != 0) ClientAccess::ApplyToClient(db, folder, client);
  addDirector(db, values, client, mayAdd);
  transaction.Commit();
  return client;
}

// Unlike a new client, an existing one keeps its owner, creation date and folder, as those columns
// are not in the list. Apart from e-mail and phone, an empty row overwrites the stored value.
void LoadPartyToClient(TConnection& db, const TSession& session, const TValues& values, qint64 client) {
  const bool mayAdd = Collections::MayChangeCollections(session);
  TTransaction transaction(db);
  TColumns columns = clientColumns(db, values, mayAdd);
  // The search never fills the e-mail and seldom the phone: empty rows keep what is stored.
  columns.removeIf([&](const QPair<QString, QVariant>& c) {
    return (c.first == QLatin1String("f_EMail") || c.first == QLatin1String("f_Phone")) &&
           c.second.toString().isEmpty();
  });
  // The update comes before the contact is added, so a missing client ends in the exception and no
  // contact is written for it.
  if (!updateRow(db, QStringLiteral("Clients"), columns, QStringLiteral("f_InternalId"), client))
    throw TDbError(QStringLiteral("Клиент не найден: возможно, он удален."));
  addDirector(db, values, client, mayAdd);
  transaction.Commit();
}

qint64 LoadPartyToOwnOrganisation(TConnection& db, const TValues& values, const QString& targetId) {
  const qint64 id = targetId.trimmed().toLongLong();  // "" (and anything not a number) is 0
  const QString director = directorName(values);
  // The single address and index found are used for all three address pairs of the organisation.
  const QString address = text(values, "f_UrFullAddress"), index = text(values, "PostalCode");
  const TColumns columns = {
      {QStringLiteral("f_Name"), text(values, "f_Name")},
      {QStringLiteral("f_shortName"), text(values, "f_ShortName")},
      {QStringLiteral("f_usingName"), 0},
      {QStringLiteral("f_INN"), text(values, "f_INN")},
      {QStringLiteral("f_KPP"), text(values, "f_KPP")},
      {QStringLiteral("f_Phone"), text(values, "f_Phone")},
      {QStringLiteral("f_email"), text(values, "f_EMail")},
      {QStringLiteral("f_Address"), address},
      {QStringLiteral("f_AddressYr"), address},
      {QStringLiteral("f_AddressKor"), address},
      {QStringLiteral("f_AddressIndex"), index},
      {QStringLiteral("f_AddressYrIndex"), index},
      {QStringLiteral("f_AddressKorIndex"), index},
      {QStringLiteral("f_RukFIO"), director},
      {QStringLiteral("f_RukFIORod"), director},
      {QStringLiteral("f_RukPost"), text(values, "f_Post")},
      {QStringLiteral("f_osnovanie"), QStringLiteral("устав")},
      {QStringLiteral("f_OGNR"), text(values, "f_OGNR")},
      {QStringLiteral("f_OKSF"), text(values, "f_OKSF")},
  };
  TTransaction transaction(db);
  // An id that matches no row leads to an insert. The new row gets its own id, not the one passed
  // in, so the caller must go on with the returned value.
  const qint64 row =
      updateRow(db, QStringLiteral("UserInfo"), columns, QStringLiteral("f_Id"), id)
          ? id
          : insertRow(db, QStringLiteral("UserInfo"), columns);
  transaction.Commit();
  return row;
}

// Mode 0 adds and mode 1 updates an account of a client in Bangs; mode 2 adds and mode 3 updates
// an own account in UserBanks. bankId matters only for updates, clientId only for mode 0. The
// result is the id of the row written.
qint64 LoadBank(TConnection& db, const TSession& session, const TValues& values, int mode, qint64 bankId,
                qint64 clientId) {
  const bool own = mode >= 2;
  const QString table = own ? QStringLiteral("UserBanks") : QStringLiteral("Bangs");
  TTransaction transaction(db);
  TColumns columns = {{QStringLiteral("f_Name"), text(values, "f_Name")}};
  // The two tables differ: an own account stores the city as text and the correspondent account in
  // f_Kor, while a client's account stores the city's id from the reference list and uses
  // f_KorAccount.
  if (own) {
    columns.append({QStringLiteral("f_City"), text(values, "f_City")});
    columns.append({QStringLiteral("f_Kor"), text(values, "f_KorAccount")});
  } else {
    columns.append({QStringLiteral("f_City"),
                    Collections::GetValueId(db, QString::number(kCityList), text(values, "f_City"),
                                            Collections::MayChangeCollections(session))});
    columns.append({QStringLiteral("f_KorAccount"), text(values, "f_KorAccount")});
  }
  columns.append({QStringLiteral("f_BIK"), text(values, "f_BIK")});
  qint64 row = bankId;
  if (mode == 0) {
    // Only a new client account is tied to its client; an update leaves the stored f_Client alone.
    columns.prepend({QStringLiteral("f_Client"), clientId});
    row = insertRow(db, table, columns);
  } else if (mode == 2) {
    row = insertRow(db, table, columns);
  } else if (!updateRow(db, table, columns, QStringLiteral("f_Id"), bankId)) {
    // Thrown before Commit. An update does not fall back to an insert here, unlike in
    // LoadPartyToOwnOrganisation.
    throw TDbError(QStringLiteral("Банковский счет не найден: возможно, он удален."));
  }
  transaction.Commit();
  return row;
}

}  // namespace Suggestions
