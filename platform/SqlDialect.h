#pragma once
#include <QDateTime>
#include <QString>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// The SQL dialect of the program on top of SQLite: the Unicode case-insensitive
// collation UNOCASE, a like() that folds Cyrillic case, Unicode upper()/lower(),
// and the date functions the statements use (DateValue, CDate, isDate,
// dateserial, year, month, day, a local-time date() and now()) and Kopecks(x),
// an amount rounded to whole kopecks as the money texts show it.
// Dates travel as ISO text "yyyy-MM-dd HH:mm:ss".
namespace SqlDialect {

void Register(sqlite3* db);

// A function of the rules' own, registered by Register on every connection
// opened after this call (the rules add theirs once, before any connection).
using TFunction = void (*)(sqlite3_context*, int, sqlite3_value**);
void AddFunction(const char* name, int nArg, TFunction fn);

// Case-folded comparison used by the collation (<0, 0, >0); "ё" stays
// distinct from "е" and sorts right after it.
int CompareNoCase(const QString& a, const QString& b);
// Order of two texts already case-folded, the collation's order ("ё" right
// after "е").
int CompareFolded(const QString& a, const QString& b);
// SQL LIKE with % and _, case-insensitive for every alphabet.
bool Like(const QString& pattern, const QString& text, QChar escape = QChar());

// The escape character of every pattern made below, and the clause a
// statement writes after such a pattern: f_Name LIKE @0 ESCAPE '\'
// (like(@0, f_Name, '\') in the function form).
inline constexpr char kLikeEscape = '\\';
inline constexpr const char* kLikeEscapeClause = " ESCAPE '\\'";
// The user's text made into a LIKE pattern that matches it literally:
// "%", "_" and the escape character are escaped.
QString LikeLiteral(const QString& text);
// A search box's pattern: the text anywhere in the value.
QString ContainsPattern(const QString& text);
// The text at the start of the value.
QString StartsWithPattern(const QString& text);

// Date texts: "dd.MM.yyyy", "dd/MM/yyyy", ISO ("yyyy-MM-dd", with time, with T),
// each optionally followed by a time. An invalid text gives an invalid QDateTime.
QDateTime ParseDateTime(const QString& text);
// The same reading of UTF-8 bytes as a plain date and time of day, without
// the time zone; false for a text that is no valid date.
bool ParseStamp(const char* utf8, int size, QDate& date, QTime& time);
QString IsoText(const QDateTime& value);
QString IsoText(const QDate& value);
// Jet's DateSerial: months and days roll over (month 13 is January of the next
// year, day 0 is the last day of the previous month).
QDate DateSerial(int year, int month, int day);

}  // namespace SqlDialect
