/*
 * Stores mailing groups, their addresses, letter templates and mail boxes, and moves template
 * bodies to and from a working file. Changes made for a user pass mayChange first and report a
 * refusal by 0, false or TAddResult::Refused, while database and file errors are thrown. Address
 * imports, from a text file or from a client selection, both end in AddMail, which decides whether
 * a single address is stored. Box passwords go through MailSecret on their way in and out, and
 * ReadBox leaves them out, so they are fetched apart by BoxPassword.
 */
#include "MailBook.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include "ClientRegistry.h"
#include "Cp1251.h"
#include "Errors.h"
#include "MailSecret.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace MailBook {
namespace {

// The single permission test behind the changes below; a new changing routine that takes a session
// should begin with it.
bool mayChange(const TSession& s) { return ClientVisibility::MayChange(s); }

int count(TConnection& db, const QString& sql, const QVariantList& values) {
  return db.Scalar(sql, values).toInt();
}

}  // namespace

// ---- Groups ---------------------------------------------------------------

qint64 AddGroup(TConnection& db, const TSession& s, const QString& name) {
  // 0 stands for "no row" throughout, which is why the other routines also refuse an id of 0.
  if (!mayChange(s)) return 0;
  db.Exec(QStringLiteral("INSERT INTO EMailGroups (f_name) VALUES (@0)"), {name});
  return db.LastInsertId();
}

bool RenameGroup(TConnection& db, const TSession& s, qint64 group, const QString& name) {
  if (!mayChange(s) || group == 0) return false;
  db.Exec(QStringLiteral("UPDATE EMailGroups SET f_name = @0 WHERE f_id = @1"), {name, group});
  return true;
}

bool DeleteGroup(TConnection& db, const TSession& s, qint64 group) {
  if (!mayChange(s) || group == 0) return false;
  // One transaction for both deletes, so a failure between them cannot leave addresses whose group
  // is gone.
  TTransaction t(db);
  db.Exec(QStringLiteral("DELETE FROM EMailGroups WHERE f_id = @0"), {group});
  db.Exec(QStringLiteral("DELETE FROM EMails WHERE f_group = @0"), {group});
  t.Commit();
  return true;
}

bool ClearGroup(TConnection& db, const TSession& s, qint64 group) {
  if (!mayChange(s)) return false;
  // The group itself stays. True means the statement ran, even if the group held no addresses.
  db.Exec(QStringLiteral("DELETE FROM EMails WHERE f_group = @0"), {group});
  return true;
}

TGroupCounts CountGroup(TConnection& db, qint64 group) {
  TGroupCounts c;
  // A client with several addresses counts once, and client 0 marks an address that belongs to no
  // client. Two addresses of client 7 plus one loaded from a file give Clients 1 and Addresses 3.
  c.Clients = count(db, QStringLiteral("SELECT count(DISTINCT f_client) FROM EMails WHERE f_group = @0 AND f_client <> 0"),
                    {group});
  c.Addresses = count(db, QStringLiteral("SELECT count(*) FROM EMails WHERE f_group = @0"), {group});
  return c;
}

QString CountsCaption(const TGroupCounts& counts) {
  return QStringLiteral(" Клиентов: %1  Адресов: %2").arg(counts.Clients).arg(counts.Addresses);
}

QString SendCaption(const QString& groupName) {
  return QStringLiteral("Группе \"") + groupName + QLatin1Char('"');
}

// ---- Addresses ------------------------------------------------------------

TAddResult AddMail(TConnection& db, const TSession& s, qint64 group, const QString& address, qint64 client) {
  // Emptiness is tested before permission, so an empty address gives Empty for every user. The
  // batch routines rely on this to pass over blank lines and clients without mail.
  if (address.isEmpty()) return TAddResult::Empty;
  if (!mayChange(s)) return TAddResult::Refused;
  if (group == 0) return TAddResult::NoGroup;
  db.Exec(QStringLiteral("INSERT INTO EMails (f_group, f_address, f_client) VALUES (@0, @1, @2)"),
          {group, address, client});
  return TAddResult::Stored;
}

bool DeleteMail(TConnection& db, const TSession& s, qint64 address) {
  // Here the address is the row id, not the text that AddMail takes.
  if (!mayChange(s) || address == 0) return false;
  db.Exec(QStringLiteral("DELETE FROM EMails WHERE f_id = @0"), {address});
  return true;
}

// Reads the file twice: first to settle the encoding of the whole file, then to collect the lines.
// A single invalid UTF-8 sequence makes every line decode as Cp1251. Blank lines stay in the
// result, and AddMail drops them later.
QStringList ReadAddressFile(const QString& path, int* tooLong) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw TFileError(QStringLiteral("Не удалось открыть файл ") + QDir::toNativeSeparators(path));
  const auto unreadable = [&path]() {
    return TFileError(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
  };
  // First pass: is the whole file UTF-8? Each piece is checked up to the
  // start of its last character, which goes on with the next piece.
  bool utf8 = true;
  {
    // Bytes held back from the previous piece, put in front of the next one so that a character
    // split by the 64 KB border is not taken for an error.
    QByteArray carry;
    const auto valid = [](const QByteArray& bytes) {
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = decoder.decode(bytes);  // the decoding runs when it becomes text
      return !text.isNull() && !decoder.hasError();
    };
    QByteArray chunk;
    while (utf8 && !(chunk = file.read(1 << 16)).isEmpty()) {
      QByteArray bytes = carry + chunk;
      // Steps back over at most three continuation bytes to the lead byte of the last character. A
      // piece ending in D0 BF is cut before D0 and both bytes are carried, even though the
      // character is complete; a piece ending in a plain Latin letter is not cut at all.
      qsizetype cut = bytes.size() - 1;
      while (cut > 0 && bytes.size() - cut < 4 && (uchar(bytes.at(cut)) & 0xC0) == 0x80) --cut;
      if (uchar(bytes.at(cut)) < 0xC0) cut = bytes.size();  // ends on a whole character
      carry = bytes.mid(cut);
      bytes.truncate(cut);
      utf8 = valid(bytes);
    }
    // read() gives an empty array both at the end and on failure, so the error state has to tell
    // them apart.
    if (file.error() != QFileDevice::NoError) throw unreadable();
    // The last character carried out of the loop has not been checked yet; a file that breaks off
    // in the middle of one fails here and is read as Cp1251.
    if (utf8) utf8 = valid(carry);
    // The second pass needs the file from its beginning again.
    if (!file.seek(0)) throw unreadable();
  }
  // Second pass, line by line: a line is read only up to the most bytes an
  // address can take (4 per character in UTF-8, the line end besides); the
  // rest of a longer line is skipped a piece at a time.
  constexpr qint64 kLineBytes = qint64(kMaxAddressLength) * 4 + 2;
  QStringList lines;
  int skipped = 0;
  // One byte more than the limit, because readLine keeps the last place of the buffer for a
  // terminating zero.
  QByteArray piece(int(kLineBytes) + 1, Qt::Uninitialized);
  while (!file.atEnd()) {
    qint64 n = file.readLine(piece.data(), piece.size());
    if (n < 0) throw unreadable();
    QByteArray line(piece.constData(), int(n));
    // The last line of a file may have no line end; the loop below then does not run, since the
    // file is at its end, and the line is kept.
    bool ended = line.endsWith('\n');
    bool over = false;
    while (!ended && !file.atEnd()) {  // longer than any address: skip to the line end
      over = true;
      n = file.readLine(piece.data(), piece.size());
      if (n < 0) throw unreadable();
      ended = n > 0 && piece.at(int(n) - 1) == '\n';
    }
    if (over) {
      ++skipped;
      continue;
    }
    // The line feed goes first, then the carriage return before it, so both Windows and Unix line
    // ends are removed.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    const QString text = utf8 ? QString::fromUtf8(line) : Cp1251::Decode(line);
    // The byte limit allows four bytes per character, but Cp1251 uses one, so a line up to about
    // four times too long gets this far and is caught by its decoded length.
    if (text.size() > kMaxAddressLength) {
      ++skipped;
      continue;
    }
    lines << text;
  }
  // The count is optional; lines are skipped in the same way when the caller passes null.
  if (tooLong) *tooLong = skipped;
  return lines;
}

QString TooLongLinesText(int count) {
  return QStringLiteral("Строки длиннее %1 знаков не загружены: %2.").arg(kMaxAddressLength).arg(count);
}

int AddMails(TConnection& db, const TSession& s, qint64 group, const QStringList& lines) {
  if (!mayChange(s) || group == 0) return 0;
  int stored = 0;
  // The whole list is one transaction: if an insert throws, Commit is not reached and none of the
  // lines stay.
  TTransaction t(db);
  for (const QString& line : lines)
    if (AddMail(db, s, group, line, 0) == TAddResult::Stored) ++stored;
  t.Commit();
  return stored;
}

// Adds the addresses of the clients that clientSql selects, limited to those the user may see. The
// selection and the visible clients are read separately and matched by id, so the caller's
// statement need not contain the access condition. Returns the number of addresses stored, not of
// clients.
int AddClientMails(TConnection& db, const TSession& s, qint64 group, const QString& clientSql, bool withContacts) {
  if (!mayChange(s) || group == 0) return 0;
  TDataSet chosen(&db);
  chosen.SQL = ClientVisibility::GrantStatement(clientSql);
  chosen.Open();
  // Found by name, because the column order depends on the caller's statement.
  const int idColumn = chosen.FieldIndexChecked(QStringLiteral("f_internalId"));

  TDataSet visible(&db);
  visible.SQL = QStringLiteral("SELECT f_internalId, f_email FROM Clients WHERE ") +
                ClientVisibility::ClientAccessCondition(s);
  visible.Open();
  // Holds the mail of every visible client, so the loop needs no query per client and a missing id
  // means the client is hidden.
  QHash<qint64, QString> mailOf;
  mailOf.reserve(visible.RecordCount());
  for (int r = 0; r < visible.RecordCount(); ++r)
    mailOf.insert(visible.ValueAt(r, 0).toLongLong(), visible.ValueAt(r, 1).toString());

  int stored = 0;
  TTransaction t(db);
  TDataSet contacts(&db);
  // Set once; only the parameter changes for each client in the loop.
  contacts.SQL = QStringLiteral("SELECT f_email FROM Contacts WHERE f_client = @0 ORDER BY f_Id");
  for (int r = 0; r < chosen.RecordCount(); ++r) {
    const qint64 client = chosen.ValueAt(r, idColumn).toLongLong();
    const auto it = mailOf.constFind(client);
    // A hidden client is left out together with its contacts.
    if (it == mailOf.constEnd()) continue;
    // An empty client address is not counted, but the contacts are still read: a client without
    // mail and with two contact addresses adds 2.
    if (AddMail(db, s, group, *it, client) == TAddResult::Stored) ++stored;
    if (!withContacts) continue;
    contacts.Params = {client};
    contacts.Open();
    for (int c = 0; c < contacts.RecordCount(); ++c)
      if (AddMail(db, s, group, contacts.ValueAt(c, 0).toString(), client) == TAddResult::Stored) ++stored;
  }
  t.Commit();
  return stored;
}

// ---- Templates --------------------------------------------------------------

qint64 AddTemplate(TConnection& db, const TSession& s, const QString& name, const QString& theme, qint64 box,
                   const QByteArray& body) {
  if (!mayChange(s)) return 0;
  // A null body is replaced by an empty one that is not null, so a template without text is bound
  // as empty bytes.
  db.Exec(QStringLiteral("INSERT INTO EMailTemplates (f_name, f_theme, f_box, f_body) VALUES (@0, @1, @2, @3)"),
          {name, theme, box, body.isNull() ? QByteArray("") : body});
  return db.LastInsertId();
}

bool SaveTemplateHeader(TConnection& db, const TSession& s, qint64 templ, const QString& name, const QString& theme,
                        qint64 box) {
  if (!mayChange(s) || templ == 0) return false;
  // Leaves f_body alone; the text is saved separately by SaveTemplateBody.
  db.Exec(QStringLiteral("UPDATE EMailTemplates SET f_name = @0, f_theme = @1, f_box = @2 WHERE f_id = @3"),
          {name, theme, box, templ});
  return true;
}

bool SaveTemplateBody(TConnection& db, const TSession& s, qint64 templ, const QByteArray& body) {
  if (!mayChange(s) || templ == 0) return false;
  db.Exec(QStringLiteral("UPDATE EMailTemplates SET f_body = @0 WHERE f_id = @1"),
          {body.isNull() ? QByteArray("") : body, templ});
  return true;
}

QByteArray TemplateBody(TConnection& db, qint64 templ) {
  const QVariant v = db.Scalar(QStringLiteral("SELECT f_body FROM EMailTemplates WHERE f_id = @0"), {templ});
  // A body stored as text by another writer gives its bytes as they are.
  return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

bool DeleteTemplate(TConnection& db, const TSession& s, qint64 templ) {
  if (!mayChange(s) || templ == 0) return false;
  db.Exec(QStringLiteral("DELETE FROM EMailTemplates WHERE f_id = @0"), {templ});
  return true;
}

QString WorkingFilePath(const QString& programDir) {
  return QDir(programDir).absoluteFilePath(kWorkingFileName);
}

void WriteWorkingFile(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
  // write leaves the earlier working file as it was.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw TFileError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
}

QByteArray ReadWorkingFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw TFileError(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
  return file.readAll();
}

// ---- Mail boxes -------------------------------------------------------------

QStringList SecurityCaptions() {
  return {QStringLiteral("нет"), QStringLiteral("SSL"), QStringLiteral("STARTTLS")};
}

qint64 AddBox(TConnection& db, const TSession& s) {
  if (!mayChange(s)) return 0;
  // Creates a blank box with port 25 and no encryption; the returned id lets SaveBox fill it in
  // later.
  db.Exec(QStringLiteral("INSERT INTO MailBox (f_host, f_usename, f_password, f_port, f_SSL, f_Encryption, f_SenderName) "
                         "VALUES ('', '', '', 25, 0, 0, '')"));
  return db.LastInsertId();
}

// Inserts when box.Id is 0 and updates otherwise, returning the id of the row in both cases. An
// empty newPassword means "keep the stored one", so a password cannot be blanked through this
// routine.
qint64 SaveBox(TConnection& db, const TSession& s, const TMailBox& box, const QString& newPassword) {
  if (!mayChange(s)) return 0;
  QString stored;
  if (!newPassword.isEmpty()) {
    stored = MailSecret::Seal(newPassword);
  } else if (box.Id != 0) {
    // Unchanged: a sealed value stays as it is, an earlier clear one is sealed.
    stored = db.Scalar(QStringLiteral("SELECT f_password FROM MailBox WHERE f_id = @0"), {box.Id}).toString();
    if (!stored.isEmpty() && !MailSecret::IsSealed(stored)) stored = MailSecret::Seal(stored);
  }
  // f_SSL stays what earlier versions read: set for TLS from the first byte only.
  const int ssl = box.Security == TSmtpSecurity::Ssl ? 1 : 0;
  // Both columns are written together to keep them in step: Ssl gives f_SSL 1, while StartTls
  // gives f_SSL 0 and is told apart by f_Encryption alone.
  const int encryption = int(box.Security);
  if (box.Id == 0) {
    db.Exec(QStringLiteral("INSERT INTO MailBox (f_host, f_usename, f_password, f_port, f_SSL, f_Encryption, f_SenderName) "
                           "VALUES (@0, @1, @2, @3, @4, @5, @6)"),
            {box.Host, box.Login, stored, box.Port, ssl, encryption, box.SenderName});
    return db.LastInsertId();
  }
  db.Exec(QStringLiteral("UPDATE MailBox SET f_host = @0, f_usename = @1, f_password = @2, f_port = @3, f_SSL = @4, "
                         "f_Encryption = @5, f_SenderName = @6 WHERE f_id = @7"),
          {box.Host, box.Login, stored, box.Port, ssl, encryption, box.SenderName, box.Id});
  return box.Id;
}

bool DeleteBox(TConnection& db, const TSession& s, qint64 box) {
  if (!mayChange(s) || box == 0) return false;
  db.Exec(QStringLiteral("DELETE FROM MailBox WHERE f_id = @0"), {box});
  return true;
}

TMailBox ReadBox(TConnection& db, qint64 box) {
  TDataSet q(&db);
  q.SQL = QStringLiteral("SELECT f_id, f_host, f_usename, f_port, f_SSL, f_Encryption, f_SenderName FROM MailBox "
                         "WHERE f_id = @0");
  q.Params = {box};
  q.Open();
  TMailBox b;
  // No such row: the caller gets a default TMailBox.
  if (q.IsEmpty()) return b;
  b.Id = q.Value(0).toLongLong();
  b.Host = q.Value(1).toString();
  b.Login = q.Value(2).toString();
  b.Port = q.Value(3).toInt();
  // The SSL flag wins: a box that an earlier version switched to SSL has it set.
  const int encryption = q.RawAt(0, 5).toInt();
  // With f_SSL 1 the result is Ssl whatever f_Encryption holds. With f_SSL 0 only the StartTls
  // value changes Security; any other number leaves the default.
  if (q.RawAt(0, 4).toInt() != 0) b.Security = TSmtpSecurity::Ssl;
  else if (encryption == int(TSmtpSecurity::StartTls)) b.Security = TSmtpSecurity::StartTls;
  b.SenderName = q.RawAt(0, 6).toString();
  return b;
}

bool BoxPassword(TConnection& db, qint64 box, QString& password, QString& error) {
  const QString stored = db.Scalar(QStringLiteral("SELECT f_password FROM MailBox WHERE f_id = @0"), {box}).toString();
  const auto clear = MailSecret::Unseal(stored);
  // Tests whether unsealing worked, not whether the password is empty: an empty one that unseals
  // is still a success. On failure password is cleared, so no earlier value is left in it.
  if (!clear) {
    password.clear();
    error = MailSecret::kCannotUnsealText;
    return false;
  }
  password = *clear;
  error.clear();
  return true;
}

void SealClearPassword(TConnection& db, qint64 box) {
  const QString stored = db.Scalar(QStringLiteral("SELECT f_password FROM MailBox WHERE f_id = @0"), {box}).toString();
  if (stored.isEmpty() || MailSecret::IsSealed(stored)) return;
  // The last condition replaces only the value that was read above, so a password saved by someone
  // else in the meantime is not overwritten by the old one.
  db.Exec(QStringLiteral("UPDATE MailBox SET f_password = @0 WHERE f_id = @1 AND f_password = @2"),
          {MailSecret::Seal(stored), box, stored});
}

int RunningOrPaused(TConnection& db) {
  // The states are compared as stored text, so these two words must stay identical to what is
  // written to f_state.
  return count(db, QStringLiteral("SELECT count(f_id) FROM MailHistory WHERE f_state = @0 OR f_state = @1"),
               {QStringLiteral("Пауза"), QStringLiteral("Идёт рассылка")});
}

}  // namespace MailBook
