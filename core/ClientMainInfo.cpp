/*
 * Reads and saves the main data of a client's card, together with the history lines, default
 * contact and update stamp that go with a save. Load turns a Clients row into TMainInfo, with list
 * fields as names instead of ids; saveInfo goes the other way, comparing the new data with the
 * stored row before overwriting it. SaveExisting calls saveInfo directly, while SaveNew first
 * inserts a row and afterwards sets the access rights, all inside one outer transaction. Texts
 * pass through FixQuotes on the way to the database, so comparisons with stored data use that same
 * form.
 */
#include "ClientMainInfo.h"

#include <QRegularExpression>

#include "ClientAccess.h"
#include "ClientNumbers.h"
#include "ClientRegistry.h"
#include "ClientUserChecks.h"
#include "Collections.h"
#include "Errors.h"
#include "Journal.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace ClientMainInfo {

namespace {

// Reads a field of the current row; a column the query does not have and an invalid value both
// give an empty string.
QString text(const TDataSet& q, const char* field) {
  const int i = q.FieldIndex(QString::fromLatin1(field));
  if (i < 0) return {};
  const QVariant v = q.Value(i);
  return v.isValid() ? v.toString() : QString();
}

// A date may arrive as a date-time, a date or text. For text the first ten characters are tried as
// ISO, so "2024-03-05 10:20:00" gives 5 March 2024; "05.03.2024" fails that and is read by the
// second format. Text that fits neither gives an invalid date.
QDate date(const TDataSet& q, const char* field) {
  const QVariant v = q.Value(QString::fromLatin1(field));
  if (!v.isValid()) return {};
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
  return d.isValid() ? d : QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
}

// The value as it will be stored: apostrophes become double quotes.
TMainInfo storedForm(const TMainInfo& info) {
  TMainInfo s = info;
  for (QString* f : {&s.Name, &s.ShortName, &s.Filial, &s.NameUseForDoc, &s.INN, &s.Phone, &s.Fax, &s.Web,
                     &s.EMail, &s.Type, &s.Activity, &s.NumEmployee, &s.HowKnow, &s.DopInfo, &s.Vladelec,
                     &s.Instagram, &s.VKontakte, &s.Facebook, &s.Odnoklassniki})
    *f = FixQuotes(*f);
  return s;
}

}  // namespace

// Builds one subselect per list column, turning the stored id into its text: f_Type becomes
// "(SELECT f_Value FROM CollectionValue WHERE f_Id = f_Type) AS f_TypeName". The column names are
// unqualified, so the result belongs in the select list of a query on Clients. Load relies on the
// aliases ending in "Name".
QString NameSelects() {
  static const char* const columns[] = {
      "f_HowKnow",     "f_NumEmployee", "f_Activity",  "f_sost",       "f_Type",        "f_CorrCountry",
      "f_CorrRegion",  "f_CorrArea",    "f_CorrCity",  "f_CorrStreet", "f_FactCountry", "f_FactRegion",
      "f_FactArea",    "f_FactCity",    "f_FactStreet", "f_UrCountry", "f_UrRegion",    "f_UrArea",
      "f_UrCity",      "f_UrStreet"};
  QStringList parts;
  for (const char* c : columns) {
    const QString column = QString::fromLatin1(c);
    // f_sost is the one column whose alias is its own name, without the "Name" ending.
    const QString alias = column == QLatin1String("f_sost") ? column : column + QStringLiteral("Name");
    parts << QStringLiteral(" (SELECT f_Value FROM CollectionValue WHERE f_Id = ") + column +
                 QStringLiteral(") AS ") + alias;
  }
  return parts.join(QStringLiteral(", "));
}

QString ClientSelect() {
  static const QString sql =
      QStringLiteral("SELECT *, ") + NameSelects() + QStringLiteral(" FROM Clients WHERE f_InternalId = @0");
  return sql;
}

QString FixQuotes(const QString& text) { return QString(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

// Fills info from the client's row; when there is no such client it returns false and leaves info
// as it was. VladelecChanged is not set here, since it describes an edit and not stored data.
bool Load(TConnection& db, qint64 client, TMainInfo& info) {
  TDataSet q(&db);
  q.SQL = ClientSelect();
  q.Params = {client};
  q.Open();
  if (q.IsEmpty()) return false;
  info.Name = text(q, "f_Name");
  info.ShortName = text(q, "f_ShortName");
  info.Filial = text(q, "f_Filial");
  info.NameUseForDoc = text(q, "f_NameUseForDoc");
  info.INN = text(q, "f_INN");
  info.Phone = text(q, "f_Phone");
  info.Fax = text(q, "f_Fax");
  info.Web = text(q, "f_Web");
  info.EMail = text(q, "f_EMail");
  info.CreateDate = date(q, "f_createDate");
  // The four list fields come from the aliases of NameSelects; an id without a row in
  // CollectionValue reads as empty text.
  info.Type = text(q, "f_TypeName");
  info.Activity = text(q, "f_ActivityName");
  info.NumEmployee = text(q, "f_NumEmployeeName");
  info.HowKnow = text(q, "f_HowKnowName");
  info.DopInfo = text(q, "f_dopInfo");
  info.Vladelec = text(q, "f_vladelec");
  info.Instagram = text(q, "f_Instagram");
  info.VKontakte = text(q, "f_VKontakte");
  info.Facebook = text(q, "f_Facebook");
  info.Odnoklassniki = text(q, "f_odnoklassniki");
  return true;
}

bool ClientExists(TConnection& db, qint64 client) {
  return db.Scalar(QStringLiteral("SELECT 1 FROM Clients WHERE f_InternalId = @0"), {client}).isValid();
}

// A missing client and a client without a name both give an empty string; ClientExists tells them
// apart.
QString ClientName(TConnection& db, qint64 client) {
  const QVariant v = db.Scalar(QStringLiteral("SELECT f_Name FROM Clients WHERE f_InternalId = @0"), {client});
  return v.isValid() ? v.toString() : QString();
}

// The fields whose change is written to the history, each with its phrase; their order is the
// order of the history lines. A field not listed here, such as Filial, NameUseForDoc or
// CreateDate, is saved without a line.
const std::vector<TWatchedField>& WatchedFields() {
  static const std::vector<TWatchedField> fields = {
      {"nameRow", &TMainInfo::Name, "Изменено наименование на"},
      {"shortNameRow", &TMainInfo::ShortName, "Изменено краткое наименование на"},
      {"MainINNRow", &TMainInfo::INN, "Изменено ИНН на"},
      {"clientPhoneRow", &TMainInfo::Phone, "Изменен телефон на"},
      {"clientFaxRow", &TMainInfo::Fax, "Изменен факс на"},
      {"webRow", &TMainInfo::Web, "Изменен web-адрес на"},
      {"EMailRow", &TMainInfo::EMail, "Изменен e-mail на"},
      {"typeRow", &TMainInfo::Type, "Изменен тип на"},
      {"activityRow", &TMainInfo::Activity, "Изменен вид деятельности на"},
      {"numEmployeeRow", &TMainInfo::NumEmployee, "Изменено кол-во сотрудников на"},
      {"howKnowRow", &TMainInfo::HowKnow, "Изменено откуда узнали на"},
      {"dopInfoRow", &TMainInfo::DopInfo, "Изменена доп. информация на"},
      {"VladelecRow", &TMainInfo::Vladelec, "Изменен владелец на"},
  };
  return fields;
}

// With the name Ромашка, the phrase "Изменен телефон на" and the value 123 the line reads: Для
// клиента "Ромашка" Изменен телефон на "123".
QString HistoryText(const QString& storedName, const QString& phrase, const QString& value) {
  return QStringLiteral("Для клиента \"") + storedName + QStringLiteral("\" ") + phrase + QStringLiteral(" \"") +
         value + QLatin1Char('"');
}

// Compares the new data in its stored form, so typing O'K over a stored O"K is no change. Each
// line names the client by the stored name, even the line that reports a new name.
QStringList HistoryTexts(const TMainInfo& stored, const TMainInfo& now) {
  const TMainInfo next = storedForm(now);
  QStringList out;
  for (const TWatchedField& f : WatchedFields())
    if (next.*(f.Field) != stored.*(f.Field))
      out << HistoryText(stored.Name, QString::fromUtf8(f.Phrase), next.*(f.Field));
  return out;
}

bool CanEditClient(TConnection& db, const TSession& session, qint64 client) {
  return ClientVisibility::CanEditClient(db, session, client);
}

// A set CanMainClient refuses the save, just as a guest or a session without login does. Client 0
// stands for one not created yet: it has no row whose rights could be checked, so the role alone
// decides.
bool MaySaveMainInfo(TConnection& db, const TSession& session, qint64 client) {
  if (!session.LoggedIn || session.IsGuest() || session.CanMainClient) return false;
  return client == 0 || CanEditClient(db, session, client);
}

// Inserts the first row of a client, owned by the creating user's login. For folder 0 the column
// f_folder is left out of the insert. Rights are not checked here; SaveNew asks MaySaveMainInfo
// beforehand.
qint64 CreateClient(TConnection& db, const TSession& session, const QString& name, int folder) {
  QVector<QPair<QString, QVariant>> columns = {{QStringLiteral("f_Name"), FixQuotes(name)},
                                               {QStringLiteral("f_vladelec"), session.UserLogin}};
  if (folder != 0) columns.append({QStringLiteral("f_folder"), folder});
  return ClientNumbers::CreateClient(db, columns);
}

// Gives a client without contacts one made from its own name, phone, fax and e-mail. A lone
// contact still named kNewClientContact counts as none and is replaced; with two or more contacts
// nothing is touched. With an empty client name it returns at once, so the placeholder contact
// stays too.
void EnsureDefaultContact(TConnection& db, qint64 client, const TMainInfo& info) {
  if (info.Name.isEmpty()) return;
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Id, f_FullName FROM Contacts WHERE f_Client = @0");
  q.Params = {client};
  q.Open();
  int count = q.RecordCount();
  if (count == 1 && q.Value(QStringLiteral("f_FullName")).toString() == kNewClientContact) {
    db.Exec(QStringLiteral("DELETE FROM Contacts WHERE f_Id = @0"), {q.Value(QStringLiteral("f_Id"))});
    // The deleted placeholder no longer counts, so the insert below runs.
    count = 0;
  }
  if (count > 0) return;
  const QString name = FixQuotes(info.Name);
  // The client's whole name goes into both the full name and the second name; first name and
  // patronymic stay empty.
  db.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName, f_SecondName, f_FirstName, f_Patronymic, "
                         "f_WorkPhone, f_Fax, f_EMail, f_Post) VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8)"),
          {client, name, name, QString(), QString(), FixQuotes(info.Phone), FixQuotes(info.Fax),
           FixQuotes(info.EMail), QStringLiteral("0")});
}

namespace {

// The save of the card's main tab. created: the first save of a client made
// just now, whose history gets its creation instead of changes from the
// placeholder row.
TSaveResult saveInfo(TConnection& db, const TSession& session, qint64 client, const TMainInfo& info,
                     const TRequisites* requisites, bool created) {
  // MaySaveMainInfo accepts client 0 for a client still to be created, but an update needs a row,
  // so 0 is refused separately.
  if (!MaySaveMainInfo(db, session, client) || client == 0) return TSaveResult::Refused;
  TTransaction transaction(db);
  TMainInfo stored;
  // The stored row is needed before anything is written: it supplies the old values for the
  // history and the owner to keep.
  if (!Load(db, client, stored)) return TSaveResult::Missing;
  TMainInfo now = info;
  // The owner is chosen by an administrator only, when the caller says the
  // owner row was changed, and never taken away. An owner that is empty
  // (an import, a synchronisation, an older file) stays empty: the saving
  // user does not become it.
  if (!session.IsAdmin() || !info.VladelecChanged || now.Vladelec.trimmed().isEmpty()) now.Vladelec = stored.Vladelec;
  // next holds the texts as they go into the columns; now keeps the list values as given, for the
  // lookups in listId.
  const TMainInfo next = storedForm(now);

  EnsureDefaultContact(db, client, now);

  // This must run before the update, while stored still matches the row. A save that changes no
  // watched field gives no lines.
  const QStringList lines = created ? QStringList{QStringLiteral("Создан клиент \"") + next.Name + QLatin1Char('"')}
                                    : HistoryTexts(stored, now);
  for (const QString& line : lines) Journal::TryAddEntry(db, session.UserId, kHistoryKind, int(client), line);

  const bool mayAdd = Collections::MayChangeCollections(session);
  // Clients stores ids for list fields, so the text is exchanged for the id of its value in the
  // given list; mayAdd passes on whether this user may change the collections.
  const auto listId = [&](int list, const QString& value) {
    return Collections::GetValueId(db, QString::number(list), value, mayAdd);
  };
  // columns and values run in parallel: entry i of one belongs to entry i of the other and becomes
  // parameter @i. A new column must be put at the same position in both. Apart from the owner,
  // fields are written as info gives them, so a caller should start from loaded data: a text left
  // empty in info empties its column.
  QStringList columns = {QStringLiteral("f_Name"),       QStringLiteral("f_createDate"),
                         QStringLiteral("f_ShortName"),  QStringLiteral("f_NameUseForDoc"),
                         QStringLiteral("f_Type"),       QStringLiteral("f_Activity"),
                         QStringLiteral("f_NumEmployee"), QStringLiteral("f_HowKnow"),
                         QStringLiteral("f_Web"),        QStringLiteral("f_EMail"),
                         QStringLiteral("f_dopInfo"),    QStringLiteral("f_vladelec"),
                         QStringLiteral("f_Phone"),      QStringLiteral("f_Fax"),
                         QStringLiteral("f_Filial"),     QStringLiteral("f_Instagram"),
                         QStringLiteral("f_VKontakte"),  QStringLiteral("f_Facebook"),
                         QStringLiteral("f_odnoklassniki"), QStringLiteral("f_INN")};
  QVariantList values = {next.Name,
                         next.CreateDate.isValid() ? QVariant(next.CreateDate) : QVariant(),
                         next.ShortName,
                         next.NameUseForDoc,
                         listId(kTypeList, now.Type),
                         listId(kActivityList, now.Activity),
                         listId(kNumEmployeeList, now.NumEmployee),
                         listId(kHowKnowList, now.HowKnow),
                         next.Web,
                         next.EMail,
                         next.DopInfo,
                         next.Vladelec,
                         next.Phone,
                         next.Fax,
                         next.Filial,
                         next.Instagram,
                         next.VKontakte,
                         next.Facebook,
                         next.Odnoklassniki,
                         next.INN};
  // Without requisites these thirteen columns stay out of the statement and keep their stored
  // values. The pointer list below must follow the same order as the column names.
  if (requisites) {
    columns << QStringLiteral("f_KPP") << QStringLiteral("f_OKPO") << QStringLiteral("f_PFR")
            << QStringLiteral("f_OKOPF") << QStringLiteral("f_OGNR") << QStringLiteral("f_OKATO")
            << QStringLiteral("f_FSS") << QStringLiteral("f_OKSF") << QStringLiteral("f_FOSM6")
            << QStringLiteral("f_OKVED") << QStringLiteral("f_RegOrg") << QStringLiteral("f_IssueDate")
            << QStringLiteral("f_SerialNumber");
    const TRequisites& r = *requisites;
    for (const QString* v : {&r.KPP, &r.OKPO, &r.PFR, &r.OKOPF, &r.OGNR, &r.OKATO, &r.FSS, &r.OKSF, &r.FOSM6,
                             &r.OKVED, &r.RegOrg, &r.IssueDate, &r.SerialNumber})
      values << FixQuotes(*v);
  }
  QStringList sets;
  for (int i = 0; i < columns.size(); ++i) sets << columns[i] + QStringLiteral(" = @") + QString::number(i);
  // The client goes last, so its parameter number equals the number of columns: @20 without
  // requisites, @33 with them.
  values << client;
  db.Exec(QStringLiteral("UPDATE Clients SET ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE f_InternalId = @") + QString::number(columns.size()),
          values);
  // Stamped before the commit, so the new data and its update date are stored together.
  StampUpdateDate(db, client, Seams::Now());
  transaction.Commit();
  return TSaveResult::Saved;
}

}  // namespace

TSaveResult SaveExisting(TConnection& db, const TSession& session, qint64 client, const TMainInfo& info,
                         const TRequisites* requisites) {
  return saveInfo(db, session, client, info, requisites, false);
}

// Creates the client, saves the card into the new row and then sets the rights, in that order,
// because each step needs the number made by CreateClient. The outer transaction spans all of it:
// a result other than Saved returns before the commit. Since the new row already has the creator
// as owner, saveInfo keeps that owner unless an administrator chose another one.
TSaveResult SaveNew(TConnection& db, const TSession& session, int folder, const TMainInfo& info,
                    const TRequisites* requisites, qint64* number) {
  if (!MaySaveMainInfo(db, session, 0)) return TSaveResult::Refused;
  TTransaction transaction(db);
  const qint64 client = CreateClient(db, session, info.Name, folder);
  const TSaveResult result = saveInfo(db, session, client, info, requisites, true);
  if (result != TSaveResult::Saved) return result;
  // Every user sees the new client and its creator may edit it, unless the
  // folder's rights say otherwise.
  ClientUserChecks::OpenNewClient(db, client, session.UserId);
  // The folder's rights come last: the creator writes the client's data first.
  if (folder != 0) ClientAccess::ApplyToClient(db, folder, client);
  transaction.Commit();
  // The number is handed out only after the commit, so on any other result the caller's variable
  // is unchanged.
  if (number) *number = client;
  return TSaveResult::Saved;
}

void StampUpdateDate(TConnection& db, qint64 client, const QDateTime& when) {
  if (client == 0) return;
  db.Exec(QStringLiteral("UPDATE Clients SET f_UpdateDate = @0 WHERE f_InternalId = @1"), {when, client});
}

// Counts the client's open reminders: all of them for an administrator, otherwise those the user
// owns or has a RemUsersDostup row for with this client. EXISTS keeps a reminder that is both
// owned and shared, or shared by several rows, at a count of one.
int OpenReminderCount(TConnection& db, const TSession& session, qint64 client) {
  QString sql = QStringLiteral("SELECT COUNT(*) FROM Remembers WHERE f_Client = @0 AND f_Status = 'Открыто'");
  if (!session.IsAdmin())
    sql += QStringLiteral(
        " AND (f_user = @1 OR EXISTS (SELECT 1 FROM RemUsersDostup WHERE RemUsersDostup.id_user = @1 "
        "AND RemUsersDostup.id_rem = Remembers.f_id AND RemUsersDostup.id_client = @0))");
  return db.Scalar(sql, {client, session.UserId}).toInt();
}

// Takes the contact with the highest f_id as the last one. Found stays false when the client has
// no contacts, which differs from a contact whose fields are empty.
TContactSummary LastContact(TConnection& db, qint64 client) {
  TDataSet q(&db);
  q.SQL = QStringLiteral(
      "SELECT *, (SELECT f_value FROM CollectionValue WHERE f_id = f_post) AS f_postName FROM Contacts "
      "WHERE f_Client = @0 ORDER BY f_id");
  q.Params = {client};
  q.Open();
  TContactSummary s;
  if (q.IsEmpty()) return s;
  // The rows are in ascending order of id, and text reads the current row, so the cursor has to
  // move to the end first.
  q.Last();
  s.Found = true;
  s.SecondName = text(q, "f_SecondName");
  s.FirstName = text(q, "f_FirstName");
  s.Patronymic = text(q, "f_Patronymic");
  s.Post = text(q, "f_postName");
  s.EMail = text(q, "f_EMail");
  s.WorkPhone = text(q, "f_WorkPhone");
  s.MobilePhone = text(q, "f_MobilePhone");
  s.Fax = text(q, "f_Fax");
  s.ICQ = text(q, "f_ICQ");
  return s;
}

QStringList UserLogins(TConnection& db) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_Login FROM Users ORDER BY f_Id");
  q.Open();
  QStringList out;
  for (int row = 0; row < q.RecordCount(); ++row) out << q.ValueAt(row, 0).toString();
  return out;
}

// The list number comes as text: "12" asks for list 12, an empty text for list 0, and text that is
// not a number, such as "abc", gives an empty result without a query.
QStringList ListValues(TConnection& db, const QString& list) {
  bool ok = false;
  const qint64 number = (list.isEmpty() ? QStringLiteral("0") : list).toLongLong(&ok);
  QStringList out;
  if (!ok) return out;
  for (const Collections::TItem& item : Collections::Values(db, number)) out << item.Name;
  return out;
}

// The whole text must match: "<Новый клиент>" and "<Новый клиент 7>" do, while "<Новый клиент7>"
// without the space, or a name that merely contains the placeholder, does not.
bool IsNewClientPlaceholder(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^<Новый клиент( \\d+)?>$"));
  return re.match(text).hasMatch();
}

}  // namespace ClientMainInfo
