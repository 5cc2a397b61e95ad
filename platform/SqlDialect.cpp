#include "SqlDialect.h"

#include <algorithm>
#include <cmath>

#include <sqlite3.h>

#include <QChar>
#include <QRegularExpression>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DecimalRound.h"
#include "Seams.h"

namespace SqlDialect {

namespace {

// Decodes one UTF-8 code point; advances p. Malformed bytes read as themselves.
inline char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
  const unsigned char c = *p++;
  if (c < 0x80) return c;
  int extra = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
  else return c;
  for (int i = 0; i < extra && p < end && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
  return cp;
}

inline char32_t foldKeepYo(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  return QChar::toCaseFolded(cp);
}

// Order of folded code points: "ё" is its own letter, right after "е" (as
// a Russian reader expects), not after "я" where its code point puts it.
inline quint64 orderWeight(char32_t folded) {
  return folded == U'ё' ? quint64(U'е') * 2 + 1 : quint64(folded) * 2;
}

int collate(void*, int n1, const void* s1, int n2, const void* s2) {
  auto* a = static_cast<const unsigned char*>(s1);
  auto* b = static_cast<const unsigned char*>(s2);
  const auto* ae = a + n1;
  const auto* be = b + n2;
  // Equal bytes fold alike: skip the common start ("Товар 12" and "Товар 57"
  // differ only after "Товар "), back to the start of the character in which
  // the first difference falls.
  const int common = std::min(n1, n2);
  int same = 0;
  while (same < common && a[same] == b[same]) ++same;
  if (same == n1 && same == n2) return 0;
  const unsigned char* next = same < n1 ? a : b;
  for (int back = 0; back < 3 && same > 0 && (next[same] & 0xC0) == 0x80; ++back) --same;
  a += same;
  b += same;
  while (a < ae && b < be) {
    const char32_t ca = foldKeepYo(nextCodePoint(a, ae));
    const char32_t cb = foldKeepYo(nextCodePoint(b, be));
    if (ca != cb) return orderWeight(ca) < orderWeight(cb) ? -1 : 1;
  }
  if (a < ae) return 1;
  if (b < be) return -1;
  return 0;
}

std::vector<char32_t> foldedCodePoints(const QString& s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (char32_t cp : s.toUcs4()) out.push_back(foldKeepYo(cp));
  return out;
}

// One element of a LIKE pattern: a literal code point, "_" (any one) or "%".
struct LikeToken {
  enum Kind { Literal, One, Any } kind;
  char32_t cp;
};

std::vector<LikeToken> likeTokens(const std::vector<char32_t>& p, char32_t esc, bool hasEsc) {
  std::vector<LikeToken> out;
  out.reserve(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    if (hasEsc && c == esc && i + 1 < p.size()) out.push_back({LikeToken::Literal, p[++i]});
    else if (c == U'%') {
      if (out.empty() || out.back().kind != LikeToken::Any) out.push_back({LikeToken::Any, 0});
    } else if (c == U'_') out.push_back({LikeToken::One, 0});
    else out.push_back({LikeToken::Literal, c});
  }
  return out;
}

// Greedy matching that remembers only the last "%": when a later piece fails,
// the last "%" takes one more character and the rest is tried again. Text
// before that "%" never needs revisiting, so the work is at most
// text length × pattern length, whatever the pattern.
bool likeMatch(const std::vector<LikeToken>& p, const std::vector<char32_t>& t) {
  size_t pi = 0, ti = 0;
  size_t starP = SIZE_MAX, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi].kind == LikeToken::Any) {
      starP = pi++;
      starT = ti;
    } else if (pi < p.size() && (p[pi].kind == LikeToken::One || p[pi].cp == t[ti])) {
      ++pi;
      ++ti;
    } else if (starP != SIZE_MAX) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == LikeToken::Any) ++pi;
  return pi == p.size();
}

QString argText(sqlite3_value* v) {
  const auto* txt = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return txt ? QString::fromUtf8(txt, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// A pattern made into tokens once per statement: a search runs the same
// pattern over every row of a table.
struct CompiledLike {
  std::vector<LikeToken> Tokens;
  QChar Escape;
};

void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  QChar esc;
  if (argc == 3) {
    const QString e = argText(argv[2]);
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    esc = e.at(0);
  }
  auto* compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
  if (!compiled || compiled->Escape != esc) {
    const bool hasEsc = !esc.isNull();
    auto* made = new CompiledLike{
        likeTokens(foldedCodePoints(argText(argv[0])), hasEsc ? foldKeepYo(esc.unicode()) : 0, hasEsc), esc};
    sqlite3_set_auxdata(ctx, 0, made, [](void* p) { delete static_cast<CompiledLike*>(p); });
    // SQLite may drop it at once (a pattern that is not constant): read it back.
    compiled = static_cast<CompiledLike*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled) {
      sqlite3_result_int(ctx, Like(argText(argv[0]), argText(argv[1]), esc) ? 1 : 0);
      return;
    }
  }
  // The text folded straight from its bytes into a buffer kept between rows.
  thread_local std::vector<char32_t> text;
  text.clear();
  const auto* b = static_cast<const unsigned char*>(sqlite3_value_text(argv[1]));
  const auto* e = b + sqlite3_value_bytes(argv[1]);
  while (b < e) text.push_back(foldKeepYo(nextCodePoint(b, e)));
  sqlite3_result_int(ctx, likeMatch(compiled->Tokens, text) ? 1 : 0);
}

void upperFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  resultText(ctx, argText(argv[0]).toUpper());
}

void lowerFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  resultText(ctx, argText(argv[0]).toLower());
}

// A date and a time of day as the statements see them: plain calendar
// values, never converted through the C library's time zone (a stored date is
// the text it was written as, whatever zone the workstation is in).
struct TStamp {
  QDate Date;
  QTime Time;
};

// The date functions get the same value several times in a row (isDate and
// then CDate of one parameter value): the last text and its reading are kept
// per thread, so a value is parsed once.
struct TLastStamp {
  QByteArray Text;
  bool Ok = false;
  TStamp Stamp;
};

bool argStamp(sqlite3_value* v, TStamp& out) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return false;
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (!p) return false;
  const int n = sqlite3_value_bytes(v);
  thread_local TLastStamp last;
  if (last.Text.size() == n && std::memcmp(last.Text.constData(), p, size_t(n)) == 0) {
    out = last.Stamp;
    return last.Ok;
  }
  last.Text = QByteArray(p, n);
  last.Ok = ParseStamp(p, n, last.Stamp.Date, last.Stamp.Time);
  out = last.Stamp;
  return last.Ok;
}

// "yyyy-MM-dd HH:mm:ss" of a valid date and time.
void resultStamp(sqlite3_context* ctx, const QDate& date, const QTime& time) {
  if (!date.isValid() || !time.isValid()) {
    sqlite3_result_null(ctx);
    return;
  }
  const int year = date.year();
  if (year < 1 || year > 9999) {
    resultText(ctx, IsoText(QDateTime(date, time)));
    return;
  }
  // "yyyy-MM-dd hh:mm:ss" digit by digit: a list converts a date for every
  // row, and a formatted print costs ten times as much.
  char text[19];
  const auto put = [&text](int at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = char('0' + value % 10);
  };
  put(0, year, 4);
  text[4] = '-';
  put(5, date.month(), 2);
  text[7] = '-';
  put(8, date.day(), 2);
  text[10] = ' ';
  put(11, time.hour(), 2);
  text[13] = ':';
  put(14, time.minute(), 2);
  text[16] = ':';
  put(17, time.second(), 2);
  sqlite3_result_text(ctx, text, 19, SQLITE_TRANSIENT);
}

void dateValueFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  TStamp s;
  if (!argStamp(argv[0], s)) sqlite3_result_null(ctx);
  else resultStamp(ctx, s.Date, QTime(0, 0));
}

void cdateFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  TStamp s;
  if (!argStamp(argv[0], s)) sqlite3_result_null(ctx);
  else resultStamp(ctx, s.Date, s.Time);
}

void isDateFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  TStamp s;
  sqlite3_result_int(ctx, argStamp(argv[0], s) ? 1 : 0);
}

void dateSerialFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int i = 0; i < 3; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  const QDate d = DateSerial(sqlite3_value_int(argv[0]), sqlite3_value_int(argv[1]),
                             sqlite3_value_int(argv[2]));
  resultStamp(ctx, d, QTime(0, 0));
}

template <int Part>
void datePartFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  TStamp s;
  if (!argStamp(argv[0], s)) { sqlite3_result_null(ctx); return; }
  sqlite3_result_int(ctx, Part == 0 ? s.Date.year() : Part == 1 ? s.Date.month() : s.Date.day());
}

// An amount written as text (blanks between groups, "," or "." before the
// decimals); false for a text that is no number.
bool textAmount(sqlite3_value* arg, double& v) {
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(arg))).trimmed();
  text.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  v = text.toDouble(&ok);
  return ok;
}

// A currency number: the value rounded to four decimals; null stays null.
void ccurFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  double v = 0;
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
    v = sqlite3_value_double(argv[0]);
  else if (!textAmount(argv[0], v)) {
    sqlite3_result_error(ctx, "CCur: not a number", -1);
    return;
  }
  sqlite3_result_double(ctx, std::round(v * 10000.0) / 10000.0);
}

// An amount in whole kopecks: the value kept with four decimals, then
// rounded to hundredths (halves away from zero), as the money texts show it.
// Null stays null; a text that is no number is given back as it is.
void kopecksFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
  double v = 0;
  if (type != SQLITE_TEXT && type != SQLITE_BLOB)
    v = sqlite3_value_double(argv[0]);
  else if (!textAmount(argv[0], v) || !std::isfinite(v)) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  // Most stored amounts are whole kopecks already: below 10^7 the hundredths
  // of such a value lie within 10^-6 of a whole number (an amount with other
  // decimals lies at least 0.01 away), and the answer is that number / 100,
  // as the exact reading below gives it. Lists sum this over every row.
  const double hundredths = v * 100;
  if (std::fabs(hundredths) < 1e9) {
    const double whole = std::nearbyint(hundredths);
    if (std::fabs(hundredths - whole) < 1e-6) {
      sqlite3_result_double(ctx, whole / 100.0 + 0.0);  // never a negative zero
      return;
    }
  }
  sqlite3_result_double(ctx, DecimalRound::MoneyHundredths(v));
}

void todayFunc(sqlite3_context* ctx, int, sqlite3_value**) {
  resultStamp(ctx, Seams::Today(), QTime(0, 0));
}

void nowFunc(sqlite3_context* ctx, int, sqlite3_value**) {
  const QDateTime now = Seams::Now();
  resultStamp(ctx, now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

void create(sqlite3* db, const char* name, int nArg, void (*fn)(sqlite3_context*, int, sqlite3_value**),
            bool deterministic = true) {
  int flags = SQLITE_UTF8;
  if (deterministic) flags |= SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db, name, nArg, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

int CompareNoCase(const QString& a, const QString& b) {
  const QByteArray ua = a.toUtf8();
  const QByteArray ub = b.toUtf8();
  return collate(nullptr, int(ua.size()), ua.constData(), int(ub.size()), ub.constData());
}

int CompareFolded(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t ca = a.at(i).unicode();
    const char16_t cb = b.at(i).unicode();
    if (ca != cb) return orderWeight(ca) < orderWeight(cb) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool Like(const QString& pattern, const QString& text, QChar escape) {
  const auto p = foldedCodePoints(pattern);
  const auto t = foldedCodePoints(text);
  const bool hasEsc = !escape.isNull();
  return likeMatch(likeTokens(p, hasEsc ? foldKeepYo(escape.unicode()) : 0, hasEsc), t);
}

QString LikeLiteral(const QString& text) {
  QString p;
  p.reserve(text.size());
  for (QChar ch : text) {
    if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char(kLikeEscape)) p += QLatin1Char(kLikeEscape);
    p += ch;
  }
  return p;
}

QString ContainsPattern(const QString& text) {
  return QLatin1Char('%') + LikeLiteral(text) + QLatin1Char('%');
}

QString StartsWithPattern(const QString& text) { return LikeLiteral(text) + QLatin1Char('%'); }

namespace {
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and "dd.MM.yyyy", the forms the program
// itself writes, read straight from their bytes. False for any other text;
// then ok is untouched.
bool digits(const char* p, int n, int& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    out = out * 10 + (p[i] - '0');
  }
  return true;
}
bool fastParse(const char* p, int n, QDate& date, QTime& time, bool& ok) {
  int y, mo, d, h = 0, mi = 0, se = 0;
  if ((n == 19 || n == 10) && p[4] == '-' && p[7] == '-' && digits(p, 4, y) && digits(p + 5, 2, mo) &&
      digits(p + 8, 2, d)) {
    if (n == 19 && !(p[10] == ' ' && p[13] == ':' && p[16] == ':' && digits(p + 11, 2, h) &&
                     digits(p + 14, 2, mi) && digits(p + 17, 2, se)))
      return false;
  } else if (n == 10 && p[2] == '.' && p[5] == '.' && digits(p, 2, d) && digits(p + 3, 2, mo) &&
             digits(p + 6, 4, y)) {
  } else {
    return false;
  }
  ok = QDate::isValid(y, mo, d) && QTime::isValid(h, mi, se);
  if (ok) {
    date = QDate(y, mo, d);
    time = QTime(h, mi, se);
  }
  return true;
}

// Every other form the functions accept: one or two digits for day, month
// and hour, "/" between the parts of the date, "T" before the time, seconds
// optional with fractions, blanks around; a time of day alone is a time on
// Jet's day zero.
bool slowParse(const QString& input, QDate& date, QTime& time) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(?:(\d{1,2})[./](\d{1,2})[./](\d{4})|(\d{4})-(\d{1,2})-(\d{1,2})))"
                     R"((?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*$)"));
  const auto m = re.match(input);
  if (!m.hasMatch()) {
    static const QRegularExpression timeOnly(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)"));
    const auto t = timeOnly.match(input);
    if (!t.hasMatch()) return false;
    time = QTime(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt());
    date = QDate(1899, 12, 30);
    return time.isValid();
  }
  if (!m.captured(1).isEmpty())
    date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  else
    date = QDate(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!date.isValid()) return false;
  time = QTime(0, 0);
  if (!m.captured(7).isEmpty()) time = QTime(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(9).toInt());
  return time.isValid();
}
}  // namespace

bool ParseStamp(const char* utf8, int size, QDate& date, QTime& time) {
  bool ok = false;
  if (fastParse(utf8, size, date, time, ok)) return ok;
  return slowParse(QString::fromUtf8(utf8, size), date, time);
}

QDateTime ParseDateTime(const QString& input) {
  const QByteArray utf8 = input.toUtf8();
  QDate date;
  QTime time;
  if (!ParseStamp(utf8.constData(), int(utf8.size()), date, time)) return {};
  return QDateTime(date, time);
}

QString IsoText(const QDateTime& value) {
  return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString IsoText(const QDate& value) {
  return IsoText(QDateTime(value, QTime(0, 0)));
}

QDate DateSerial(int year, int month, int day) {
  const QDate first(year, 1, 1);
  if (!first.isValid()) return {};
  return first.addMonths(month - 1).addDays(qint64(day) - 1);
}

namespace {
struct TAdded {
  const char* name;
  int nArg;
  TFunction fn;
};
std::vector<TAdded>& added() {
  static std::vector<TAdded> functions;
  return functions;
}
}  // namespace

void AddFunction(const char* name, int nArg, TFunction fn) { added().push_back({name, nArg, fn}); }

void Register(sqlite3* db) {
  for (const TAdded& f : added()) create(db, f.name, f.nArg, f.fn, false);
  sqlite3_create_collation_v2(db, "UNOCASE", SQLITE_UTF8, nullptr, collate, nullptr);
  create(db, "like", 2, likeFunc);
  create(db, "like", 3, likeFunc);
  create(db, "upper", 1, upperFunc);
  create(db, "lower", 1, lowerFunc);
  create(db, "ucase", 1, upperFunc);
  create(db, "lcase", 1, lowerFunc);
  create(db, "DateValue", 1, dateValueFunc);
  create(db, "CDate", 1, cdateFunc);
  create(db, "isDate", 1, isDateFunc);
  create(db, "CCur", 1, ccurFunc);
  create(db, "Kopecks", 1, kopecksFunc);
  create(db, "dateserial", 3, dateSerialFunc);
  create(db, "year", 1, datePartFunc<0>);
  create(db, "month", 1, datePartFunc<1>);
  create(db, "day", 1, datePartFunc<2>);
  create(db, "date", 0, todayFunc, false);
  create(db, "now", 0, nowFunc, false);
}

}  // namespace SqlDialect
