/*
 * Turns the clients of one folder into an Excel sheet. Rows runs three queries under the same
 * access condition, one for the clients and two for contact columns, and joins them in memory by
 * f_InternalId; gather merges a client's own phone or e-mail with those of its contacts. Write
 * then lays the finished rows out in a workbook, whose name FileName can make from the folder's
 * text. Headers, the value array in Write and kColumns have to agree on the number and order of
 * columns.
 */
#include "FolderExport.h"

#include <QHash>
#include <algorithm>

#include "ClientRegistry.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TUtility.h"
#include "TXlsxWriter.h"

namespace FolderExport {

namespace {

constexpr int kColumns = 7;
// Excel's widest column.
constexpr double kMaxWidth = 255;

QString text(const TDataSet& q, int row, int column) { return TUtility::VarToText(q.ValueAt(row, column)); }

// The values of one contact column by client number, in the column's order.
QHash<qint64, QStringList> contactValues(TConnection& db, const QString& column, const QString& clients,
                                         const QVariantList& params) {
  TDataSet q(&db);
  // The column and the subquery are put in as text, since only values can be bound. One arg call
  // fills both places, so a percent mark inside clients is not taken for a place to fill.
  q.SQL = QStringLiteral("SELECT Contacts.f_Client, Contacts.%1 FROM Contacts WHERE Contacts.f_Client IN (%2) "
                         "ORDER BY Contacts.f_Client, Contacts.%1")
              .arg(column, clients);
  // The subquery carries the caller's @0 when a folder is set, so it needs the caller's parameters
  // too.
  q.Params = params;
  q.Open();
  QHash<qint64, QStringList> out;
  for (int r = 0; r < q.RecordCount(); ++r) out[q.ValueAt(r, 0).toLongLong()] << text(q, r, 1);
  return out;
}

// A value is added when it is not empty and is not the whole text so far.
QString gather(QString collected, const QStringList& values) {
  // With "12" collected and the values "12", "34", "34" the result is "12, 34, 34": the first is
  // skipped as equal to the whole text, the last is compared with "12, 34" and added.
  for (const QString& v : values) {
    if (v.isEmpty() || v == collected) continue;
    if (!collected.isEmpty()) collected += QStringLiteral(", ");
    collected += v;
  }
  return collected;
}

}  // namespace

const QStringList& Headers() {
  static const QStringList headers = {QStringLiteral("Полное наименование"), QStringLiteral("Вид деятельности"),
                                      QStringLiteral("Телефон"),             QStringLiteral("E-mail"),
                                      QStringLiteral("Web-сайт"),            QStringLiteral("Адрес"),
                                      QStringLiteral("Откуда узнали")};
  return headers;
}

QVector<TRow> Rows(TConnection& db, const TSession& s, int folder) {
  // This text serves the client query and, inside a subquery, both contact queries; a condition
  // added here narrows all three alike.
  QString where = ClientVisibility::ClientAccessCondition(s);
  QVariantList params;
  if (folder != 0) {
    where += QStringLiteral(" AND Clients.f_Folder = @0");
    params << folder;
  }
  TDataSet q(&db);
  q.SQL = QStringLiteral(
              "SELECT Clients.f_InternalId, Clients.f_Name, Clients.f_Phone, Clients.f_Web, Clients.f_UrFullAddress, "
              "Clients.f_EMail, (SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_Activity) AS Activ, "
              "(SELECT f_Value FROM CollectionValue WHERE f_Id = Clients.f_HowKnow) AS HowKnow "
              "FROM Clients WHERE ") +
          where + QStringLiteral(" ORDER BY Clients.f_Id");
  q.Params = params;
  q.Open();
  // The contacts of the whole folder in one pass per column.
  const QString clients = QStringLiteral("SELECT Clients.f_InternalId FROM Clients WHERE ") + where;
  const QHash<qint64, QStringList> phones = contactValues(db, QStringLiteral("f_WorkPhone"), clients, params);
  const QHash<qint64, QStringList> mails = contactValues(db, QStringLiteral("f_EMail"), clients, params);
  QVector<TRow> rows;
  rows.reserve(q.RecordCount());
  for (int r = 0; r < q.RecordCount(); ++r) {
    // Contacts refer to a client by f_InternalId, not by the f_Id used for sorting. A client
    // without contacts gets an empty list, and gather returns its own value alone.
    const qint64 number = q.ValueAt(r, 0).toLongLong();
    TRow row;
    row.Name = text(q, r, 1);
    row.Phones = gather(text(q, r, 2), phones.value(number));
    row.Web = text(q, r, 3);
    row.Address = text(q, r, 4);
    row.EMails = gather(text(q, r, 5), mails.value(number));
    row.Activity = text(q, r, 6);
    row.HowKnow = text(q, r, 7);
    rows << row;
  }
  return rows;
}

QString FileName(const QString& nodeText) {
  QString name = nodeText;
  for (const QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, QLatin1Char('_'));
  // "..a/b" gives "a_b.xlsx", and "..." has nothing left and gives "_.xlsx".
  int dots = 0;
  while (dots < name.size() && name.at(dots) == QLatin1Char('.')) ++dots;
  name.remove(0, dots);
  if (name.isEmpty()) name = QStringLiteral("_");
  return name + QStringLiteral(".xlsx");
}

void Write(const QString& path, const QVector<TRow>& rows) {
  TXlsxWriter book(path);
  book.AddSheet(QStringLiteral("Лист1"));
  TXlsxWriter::TCellFormat header;
  header.Bold = true;
  header.Black = true;
  header.FontSize = 12;
  header.FontName = QStringLiteral("Times New Roman");
  header.Centred = true;
  header.ThinBorder = true;
  const int headerFormat = book.AddFormat(header);
  TXlsxWriter::TCellFormat cell;
  cell.ThinBorder = true;
  const int cellFormat = book.AddFormat(cell);

  double widths[kColumns];
  for (int c = 0; c < kColumns; ++c) {
    book.WriteFormatted(0, c, Headers().at(c), headerFormat);
    // The header's larger font takes a little more room.
    widths[c] = Headers().at(c).size() * 1.2;
  }
  for (int r = 0; r < rows.size(); ++r) {
    const TRow& row = rows.at(r);
    // The order must follow Headers, as the two are matched by position only.
    const QString* values[kColumns] = {&row.Name, &row.Activity, &row.Phones, &row.EMails,
                                       &row.Web,  &row.Address,  &row.HowKnow};
    for (int c = 0; c < kColumns; ++c) {
      book.WriteFormatted(r + 1, c, *values[c], cellFormat);
      widths[c] = std::max(widths[c], double(values[c]->size()));
    }
  }
  // The 2 is spare room: a column holding only the header "Телефон" gets 7 * 1.2 + 2 = 10.4, while
  // a text of 300 characters is cut to 255.
  for (int c = 0; c < kColumns; ++c) book.SetColumnWidth(c, std::min(kMaxWidth, widths[c] + 2));
  book.Close();
}

}  // namespace FolderExport
