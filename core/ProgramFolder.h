#pragma once
#include <QString>

// The small files beside the program that start-up reads: the database path
// file system.dll and the workstation switches of v.ini. Both the data module
// and the main window read them through here.
namespace ProgramFolder {

// The folder of the running program.
QString DefaultDir();

// The database path held by system.dll in the program folder: its whole text
// with every CR and every LF removed. exists tells whether the file was there.
QString ReadPathFile(const QString& programDir, bool* exists = nullptr);
// Writes path as the single line of system.dll in the program folder.
// Throws TFileError.
void WritePathFile(const QString& programDir, const QString& path);
// A path read from a file as a message shows it: characters that do not print
// replaced by "?", and cut to a sane length.
QString ShownPath(const QString& path);

// The kind of workstation, from key V of v.ini:
// "1" local, "2" network workstation, "3" local with the Firebird file store,
// "4" network workstation with the Firebird file store; a missing file, a
// missing key or any other value counts as "1".
struct WorkstationSwitches {
  bool NetworkClient = false;
  bool FirebirdStore = false;
};
WorkstationSwitches ReadWorkstation(const QString& programDir);

// The web address of the login window's link "Обновления и новости на сайте":
// the environment variable ORVANTA_SITE_URL, else key "site" of v.ini; empty
// when neither is set (the link is then not shown).
QString SiteAddress(const QString& programDir);

// The contacts the about box shows, from keys "email", "web" and "phones" of
// v.ini; a missing key gives an empty text (and no line in the box).
struct Contacts {
  QString EMail, Web, Phones;
};
Contacts ReadContacts(const QString& programDir);

}  // namespace ProgramFolder
