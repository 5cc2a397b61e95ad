/*
 * Turns numbers, money amounts and variant values into Russian text, fills text templates, and
 * wraps routine work on data sets, user prompts and file copying. The class holds no state, so its
 * methods need no set-up or call order. A money amount passes from MoneyToWords through
 * WholeAmountText, which rounds and splits it, to IntegerToWords, which cuts it into groups of
 * three digits for NumberToWords. Template values, field texts and SQL texts all go through
 * VarToText, so a date or number looks the same in each. Questions and messages are handed to the
 * single TPrompter instance.
 */
#include "TUtility.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cfenv>
#include <cmath>

#include "Errors.h"
#include "Money.h"
#include "Log.h"
#include "TDataSet.h"
#include "TPrompter.h"

QString TUtility::IntToStr(qint64 value) { return QString::number(value); }

// Blanks around the digits are accepted, but empty text, other characters or a value outside the
// range of int throw. The message quotes the text as it was given, untrimmed.
int TUtility::StrToInt(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) throw TConvertError(QStringLiteral("\"%1\" не является целым числом").arg(text));
  return v;
}

QVariant TUtility::IIF(bool condition, const QVariant& whenTrue, const QVariant& whenFalse) {
  return condition ? whenTrue : whenFalse;
}

// Gender changes only the words for 1 and 2, so 342 gives "триста сорок две " when feminine and
// "триста сорок два " when masculine. Each word brings its own trailing blank, which lets callers
// append the next word directly.
QString TUtility::NumberToWords(int n, bool masculine) {
  static const char* const hundreds[] = {"",         "сто ",      "двести ",  "триста ",
                                         "четыреста ", "пятьсот ", "шестьсот ", "семьсот ",
                                         "восемьсот ", "девятьсот "};
  static const char* const teens[] = {"одиннадцать ", "двенадцать ",   "тринадцать ",
                                      "четырнадцать ", "пятнадцать ",  "шестнадцать ",
                                      "семнадцать ",   "восемнадцать ", "девятнадцать "};
  static const char* const tens[] = {"",          "десять ",     "двадцать ",  "тридцать ",
                                     "сорок ",    "пятьдесят ",  "шестьдесят ", "семьдесят ",
                                     "восемьдесят ", "девяносто "};
  static const char* const units[] = {"", "один ", "два ", "три ", "четыре ",
                                      "пять ", "шесть ", "семь ", "восемь ", "девять "};
  if (n <= 0) return {};
  n %= 1000;  // only the last three digits have words here
  QString out;
  out += QString::fromUtf8(hundreds[n / 100]);
  const int r = n % 100;
  // 11 to 19 are single words and end the number here. 10 is left to the tens table, where its
  // unit 0 adds nothing: 110 becomes "сто десять ".
  if (r >= 11 && r <= 19) return out + QString::fromUtf8(teens[r - 11]);
  out += QString::fromUtf8(tens[r / 10]);
  const int u = r % 10;
  if (!masculine && u == 1) return out + QStringLiteral("одна ");
  if (!masculine && u == 2) return out + QStringLiteral("две ");
  return out + QString::fromUtf8(units[u]);
}

namespace {
// Ending of миллиард/миллион by the count.
QString bigEnding(qint64 n) {
  // The teens must be tested before the last digit, otherwise 11 would take the ending of 1: 11
  // gives "миллионов", while 21 gives "миллион" and 22 "миллиона".
  if (n % 100 >= 11 && n % 100 <= 19) return QStringLiteral("ов ");
  const int d = int(n % 10);
  if (d == 1) return QStringLiteral(" ");
  if (d >= 2 && d <= 4) return QStringLiteral("а ");
  return QStringLiteral("ов ");
}
// The stem "тысяч" is already the form for 5 and more, so only 1 ("тысяча") and 2 to 4 ("тысячи")
// add a letter.
QString thousandEnding(qint64 n) {
  if (n % 100 >= 11 && n % 100 <= 19) return QStringLiteral(" ");
  const int d = int(n % 10);
  if (d == 1) return QStringLiteral("а ");
  if (d >= 2 && d <= 4) return QStringLiteral("и ");
  return QStringLiteral(" ");
}
}  // namespace

QString TUtility::IntegerToWords(qint64 n) {
  // The upper bound keeps the count of milliards below 1000; NumberToWords would silently drop any
  // higher digits.
  if (n <= 0 || n >= 1000000000000LL) return {};
  const qint64 b = n / 1000000000LL;
  const qint64 r = n % 1000000000LL;
  QString out;
  if (b != 0) out += NumberToWords(int(b), true) + QStringLiteral("миллиард") + bigEnding(b);
  // Groups equal to zero are skipped together with their noun. 2001015 splits into m = 2, t = 1
  // and u = 15, giving "два миллиона одна тысяча пятнадцать "; thousands are the only feminine
  // group.
  const qint64 m = r / 1000000;
  if (m != 0) out += NumberToWords(int(m), true) + QStringLiteral("миллион") + bigEnding(m);
  const qint64 t = (r % 1000000) / 1000;
  if (t != 0) out += NumberToWords(int(t), false) + QStringLiteral("тысяч") + thousandEnding(t);
  const qint64 u = r % 1000;
  if (u != 0) out += NumberToWords(int(u), true);
  return out;
}

QString TUtility::WholeAmountText(double amount, int& hundredths) {
  // Set before any return, so the caller has a defined value even when the amount is refused.
  hundredths = 0;
  if (!std::isfinite(amount) || amount < 0) return {};
  // Whole hundredths first (halves to the even neighbour), so that 1.996
  // becomes two whole units, never 100 hundredths. An amount that money may
  // hold is read as the decimal it was written as: 24.075 has 8 hundredths.
  if (Money::Check(amount).isEmpty()) {
    const qint64 t = TMoney::FromDouble(amount).HundredthsHalfEven();
    hundredths = int(t % 100);
    return IntegerToWords(t / 100);
  }
  // nearbyint follows the thread's current rounding mode, so the mode is set to nearest for this
  // one call and then put back for the rest of the program.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double total = std::nearbyint(amount * 100.0);
  std::fesetround(mode);
  // The limit lies just under the largest qint64 (about 9.22e18); casting a larger double would be
  // undefined.
  if (total < 9.0e18) {
    const qint64 t = qint64(total);
    hundredths = int(t % 100);
    const qint64 whole = t / 100;
    // IntegerToWords returns empty text from 10^12 on, so such amounts are written in digits
    // instead of vanishing.
    return whole >= 1000000000000LL ? QString::number(whole) + QLatin1Char(' ') : IntegerToWords(whole);
  }
  // Far beyond any real amount a double has no hundredths left to tell.
  return QString::number(std::floor(amount), 'f', 0) + QLatin1Char(' ');
}

QString TUtility::MoneyToWords(double amount) {
  if (!std::isfinite(amount)) return {};
  QString sign;
  // The sign is taken off first because WholeAmountText returns nothing for negative amounts.
  // -12.05 becomes "минус двенадцать руб. 5 коп.", with the kopecks not padded to two digits.
  if (amount < 0) {
    sign = QStringLiteral("минус ");
    amount = -amount;
  }
  int kopecks = 0;
  const QString roubles = WholeAmountText(amount, kopecks);
  return sign + roubles + QStringLiteral("руб. ") + QString::number(kopecks) + QStringLiteral(" коп.");
}

QString TUtility::FormatTemplate(const QString& tmpl, const QVariant& p0, const QVariant& p1,
                                 const QVariant& p2, const QVariant& p3, const QVariant& p4) {
  const QVariant* values[] = {&p0, &p1, &p2, &p3, &p4};
  QString out;
  out.reserve(tmpl.size());
  for (qsizetype i = 0; i < tmpl.size(); ++i) {
    const QChar c = tmpl.at(i);
    if (c != QLatin1Char('@')) {
      out += c;
      continue;
    }
    if (i + 1 < tmpl.size()) {
      const QChar k = tmpl.at(i + 1);
      if (k >= QLatin1Char('0') && k <= QLatin1Char('4')) out += VarToText(*values[k.unicode() - '0']);
    }
    ++i;  // the character after "@" is consumed in any case
  }
  return out;
}

QString TUtility::FormatTemplate1(const QString& tmpl, const QVariant& p0) {
  return FormatTemplate(tmpl, p0, QString(), QString(), QString(), QString());
}

QString TUtility::SqlText(const QVariant& value) {
  QString t = VarToText(value);
  // A single quote would end a quoted SQL literal, so it becomes a double quote; the resulting
  // text therefore differs from the value: O'Neil turns into O"Neil.
  t.replace(QLatin1Char('\''), QLatin1Char('"'));
  return t;
}

QString TUtility::VarToText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      // Midnight counts as "no time given". This test comes before the next one, so midnight of
      // 30.12.1899 is shown as a date.
      if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
      // 30.12.1899 is day zero of OLE Automation dates, so a value on that day carries only a
      // time.
      if (dt.date() == QDate(1899, 12, 30)) return dt.time().toString(QStringLiteral("H:mm:ss"));
      return dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    }
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
      // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3. The decimal
      // separator is a dot whatever the locale, and from 1e15 up the exponent form appears.
      return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
      return QString::fromUtf8(value.toByteArray());
    default:
      return value.toString();
  }
}

QString TUtility::ReplaceChar(const QString& text, const QString& from, const QString& to) {
  // Only the first character of each text is used below, so both must have one; otherwise the text
  // comes back unchanged.
  if (from.isEmpty() || to.isEmpty()) return text;
  QString out = text;
  out.replace(from.at(0), to.at(0));
  return out;
}

void TUtility::ExecQuery(TDataSet& query, const QString& sql) {
  query.Close();
  query.SQL = sql;
  // Values bound for the previous statement must not reach the new one. OpenQuery clears them for
  // the same reason.
  query.Params.clear();
  query.ExecSQL();
}

void TUtility::OpenQuery(TDataSet& query, const QString& sql) {
  query.Close();
  query.SQL = sql;
  query.Params.clear();
  query.Open();
}

bool TUtility::HasRecords(const TDataSet* query) {
  return query && query->Active() && query->RecordCount() != 0;
}

// Failures derived from std::exception are logged and not passed on, so the caller gets no sign
// that the refresh failed.
void TUtility::Reopen(TDataSet* query) {
  if (!query || !query->Active()) return;
  try {
    // The row is found again by the value of its first column (its key in
    // the program's statements), else the data set stays on its first row.
    const QVariant mark = query->FieldCount() > 0 && !query->IsEmpty() ? query->Value(0) : QVariant();
    // A pending edit or insert is discarded before the rows are read again; the key was taken
    // beforehand, while the old row was still current.
    query->Cancel();
    query->Open();
    if (!mark.isValid()) return;
    // ValueAt looks at rows by number, and MoveTo is called only on a match. If several rows share
    // the value, the first one wins.
    for (int row = 0; row < query->RecordCount(); ++row) {
      if (query->ValueAt(row, 0) == mark) {
        query->MoveTo(row);
        return;
      }
    }
  } catch (const std::exception& e) {
    // The rows stay as the failed open left them; the reason goes to the log.
    Log::Write(QStringLiteral("Не удалось обновить набор данных"), e.what());
  }
}

QString TUtility::FieldText(const TDataSet& query, const QString& field) {
  return VarToText(query.Value(field));
}

bool TUtility::AskYesNo(const QString& text, const QString&) {
  return TPrompter::Instance().AskYesNo(text);
}

bool TUtility::Ask(const QString& text) { return AskYesNo(text, QString()); }

bool TUtility::AskOkCancel(const QString& text) { return TPrompter::Instance().AskOkCancel(text); }

void TUtility::Info(const QString& text, const QString&) { TPrompter::Instance().Info(text); }

void TUtility::Warning(const QString& text, const QString&) { TPrompter::Instance().Warning(text); }

int TUtility::AskYesNoCancel(const QString& text) { return TPrompter::Instance().AskYesNoCancel(text); }

void TUtility::CopyFileKeepDate(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw TFileError(QStringLiteral("Не удалось открыть файл ") + source);
  QFile out(target);
  // Opening empties the target, so its former contents are already lost if a later step throws.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw TFileError(QStringLiteral("Не удалось записать файл ") + target);
  char buffer[1 << 16];
  // Copies in blocks of up to 64 KiB; a read of 0 means the end of the file and a negative one an
  // error.
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) throw TFileError(QStringLiteral("Не удалось прочитать файл ") + source);
    if (n == 0) break;
    if (out.write(buffer, n) != n) throw TFileError(QStringLiteral("Не удалось записать файл ") + target);
  }
  // Buffered data must reach the file before its date is set, since a later write would change the
  // modification time again. A failed last write also shows up here.
  if (!out.flush()) throw TFileError(QStringLiteral("Не удалось записать файл ") + target);
  const QDateTime stamp = QFileInfo(source).lastModified();
  out.setFileTime(stamp, QFileDevice::FileModificationTime);
}

QString TUtility::MonthShortName(int month) {
  static const char* const names[] = {"Янв", "Фев", "Мар",  "Апр", "Май", "Июнь",
                                      "Июль", "Авг", "Сен", "Окт", "Ноя", "Дек"};
  if (month < 1 || month > 12) return {};
  return QString::fromUtf8(names[month - 1]);
}
