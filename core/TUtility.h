#pragma once
#include <QString>
#include <QVariant>

class TDataSet;

// Small shared routines: conversions, words for numbers and money, text
// templates, data-set helpers, the standard messages and questions (captioned
// "Орванта", through the prompter), a file copy that keeps the file date.
class TUtility {
public:
  static QString IntToStr(qint64 value);
  static int StrToInt(const QString& text);  // throws TConvertError
  static QVariant IIF(bool condition, const QVariant& whenTrue, const QVariant& whenFalse);

  static QString NumberToWords(int n, bool masculine);
  static QString MoneyToWords(double amount);
  // A whole number below 10^12 in words (masculine), each word followed by a
  // blank; empty for 0.
  static QString IntegerToWords(qint64 n);
  // The whole part of a non-negative amount rounded to hundredths: in words
  // below 10^12, in digits and a blank from there on, at any size; the
  // hundredths (0-99) go to hundredths.
  static QString WholeAmountText(double amount, int& hundredths);

  static QString FormatTemplate(const QString& tmpl, const QVariant& p0, const QVariant& p1 = QString(),
                                const QVariant& p2 = QString(), const QVariant& p3 = QString(),
                                const QVariant& p4 = QString());
  static QString FormatTemplate1(const QString& tmpl, const QVariant& p0);

  static QString SqlText(const QVariant& value);
  static QString VarToText(const QVariant& value);
  static QString ReplaceChar(const QString& text, const QString& from, const QString& to);

  static void ExecQuery(TDataSet& query, const QString& sql);
  static void OpenQuery(TDataSet& query, const QString& sql);
  static bool HasRecords(const TDataSet* query);
  static void Reopen(TDataSet* query);
  static QString FieldText(const TDataSet& query, const QString& field);

  static bool AskYesNo(const QString& text, const QString& second = {});
  static bool Ask(const QString& text);
  static bool AskOkCancel(const QString& text);
  static void Info(const QString& text, const QString& second = {});
  static void Warning(const QString& text, const QString& second = {});
  static int AskYesNoCancel(const QString& text);

  static void CopyFileKeepDate(const QString& source, const QString& target);  // throws TFileError
  static QString MonthShortName(int month);
};
