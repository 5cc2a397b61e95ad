#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "TSmtpSender.h"

class TConnection;
struct TSession;

// The mailer's address book, letter templates and mail boxes: mailing groups
// (EMailGroups) with their addresses (EMails), templates (EMailTemplates) and
// SMTP accounts (MailBox). Every change refuses the role "гость" (and a
// session without a known role): it then changes nothing and returns false or 0.
namespace MailBook {

inline const QString kNeedGroupText = QStringLiteral("Необходимо создать группу");
inline const QString kWorkingFileName = QStringLiteral("mail.html");

// ---- Groups ------------------------------------------------------------
// The new group's id, 0 when refused. The name is stored as typed, empty too.
qint64 AddGroup(TConnection& db, const TSession& s, const QString& name);
bool RenameGroup(TConnection& db, const TSession& s, qint64 group, const QString& name);
// The group and its addresses, in one transaction.
bool DeleteGroup(TConnection& db, const TSession& s, qint64 group);
// Every address of the group (none for group 0).
bool ClearGroup(TConnection& db, const TSession& s, qint64 group);

struct TGroupCounts {
  int Clients = 0;    // distinct clients behind the addresses (client 0 not counted)
  int Addresses = 0;
};
TGroupCounts CountGroup(TConnection& db, qint64 group);
// " Клиентов: N  Адресов: M", the main window's status text for the group.
QString CountsCaption(const TGroupCounts& counts);
// "Группе "name"", the send command for the group.
QString SendCaption(const QString& groupName);

// ---- Addresses -----------------------------------------------------------
enum class TAddResult { Stored, Empty, NoGroup, Refused };
// One address into the group, stored exactly as given. An empty text is
// ignored; group 0 stores nothing and gives NoGroup.
TAddResult AddMail(TConnection& db, const TSession& s, qint64 group, const QString& address, qint64 client = 0);
bool DeleteMail(TConnection& db, const TSession& s, qint64 address);

// The longest address a line of a file may give (longer lines are left out).
inline constexpr int kMaxAddressLength = 254;
// The lines of a text file of addresses in file order, each as written (a
// line's end, CR of CRLF included, is not part of it). UTF-8 when the file is
// valid UTF-8, windows-1251 otherwise. A line longer than kMaxAddressLength is
// left out, and counted in tooLong; the file is read a piece at a time, so a
// huge line costs no memory. Throws TFileError when unreadable.
QStringList ReadAddressFile(const QString& path, int* tooLong = nullptr);
// The closing message of a file load that left lines out.
QString TooLongLinesText(int count);
// The non-empty lines into the group, in one transaction; the number stored.
int AddMails(TConnection& db, const TSession& s, qint64 group, const QStringList& lines);

// The addresses of the clients a composed client statement lists (its column
// f_internalId; "%s" in it becomes a blank), in the statement's order: each
// client's e-mail and, with contacts, the e-mails of its contacts in table
// order, all with the client's number. Clients the user may not see and empty
// e-mails add nothing; duplicates are kept. One transaction; the number stored.
int AddClientMails(TConnection& db, const TSession& s, qint64 group, const QString& clientSql, bool withContacts);

// ---- Templates -------------------------------------------------------------
// A new template with the header and the body's bytes; its id, 0 when refused.
qint64 AddTemplate(TConnection& db, const TSession& s, const QString& name, const QString& theme, qint64 box,
                   const QByteArray& body = {});
// Name, subject and mail box; the body is not touched.
bool SaveTemplateHeader(TConnection& db, const TSession& s, qint64 templ, const QString& name,
                        const QString& theme, qint64 box);
bool SaveTemplateBody(TConnection& db, const TSession& s, qint64 templ, const QByteArray& body);
QByteArray TemplateBody(TConnection& db, qint64 templ);
bool DeleteTemplate(TConnection& db, const TSession& s, qint64 templ);

// The working file through which a template's body passes to the letter
// editor: "mail.html" in the program's folder, by its full path.
QString WorkingFilePath(const QString& programDir);
// Writes the bytes whole (throws TFileError) / reads them (throws when missing).
void WriteWorkingFile(const QString& path, const QByteArray& bytes);
QByteArray ReadWorkingFile(const QString& path);

// ---- Mail boxes ------------------------------------------------------------
struct TMailBox {
  qint64 Id = 0;
  QString Host;
  QString Login;  // f_usename: also the sender address
  int Port = 25;
  // f_SSL and f_Encryption: a box of an earlier version has only f_SSL, and
  // keeps what it did (TLS from the first byte, or plain).
  TSmtpSecurity Security = TSmtpSecurity::None;
  QString SenderName;  // f_SenderName: the name beside the address in From
};
// The captions of the setting "Шифрование", in the order of TSmtpSecurity.
QStringList SecurityCaptions();
// A new empty box (port 25, no encryption); its id, 0 when refused.
qint64 AddBox(TConnection& db, const TSession& s);
// Writes the box. The password is sealed; an empty password keeps the stored
// one (an earlier clear value is sealed now). Box 0 inserts a new row; the id
// written, 0 when refused.
qint64 SaveBox(TConnection& db, const TSession& s, const TMailBox& box, const QString& newPassword);
bool DeleteBox(TConnection& db, const TSession& s, qint64 box);
TMailBox ReadBox(TConnection& db, qint64 box);

// The clear password to log in with, for the sending run. False with the
// message in error when the stored value cannot be opened here.
bool BoxPassword(TConnection& db, qint64 box, QString& password, QString& error);
// After a successful use: an earlier clear value is sealed in place.
void SealClearPassword(TConnection& db, qint64 box);

// ---- Mailing state ---------------------------------------------------------
// Mailings running or paused (MailHistory.f_state "Идёт рассылка" or "Пауза").
int RunningOrPaused(TConnection& db);

}  // namespace MailBook
