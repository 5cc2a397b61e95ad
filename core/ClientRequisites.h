#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class TConnection;
struct TSession;

// Requisites and passport data of a client (the "Реквизиты" page of the
// client card): reading them, and saving them with one history line per
// changed field.
namespace ClientRequisites {

// The fifteen rows as texts; the issue date as "dd.MM.yyyy" (empty: none).
struct TRequisiteValues {
  QString INN, KPP, OKPO, PFR, OKOPF, OGNR, OKATO, FSS, OKSF, FOSM6, OKVED, RegOrg, IssueDate, SerialNumber, Comment;
};

// A row of the page: its name, caption, column and history label.
struct TRequisiteField {
  const char* Row;
  const char* Caption;
  const char* Column;
  const char* Label;
  QString TRequisiteValues::*Field;
};
const std::vector<TRequisiteField>& Fields();

// Reads the client's requisites; false when there is no such client.
bool Load(TConnection& db, qint64 client, TRequisiteValues& values);

// The history texts of the fields whose stored value differs from the value
// to be stored (the issue date compared as a date when both read as dates).
QStringList HistoryTexts(const QString& clientName, const TRequisiteValues& stored, const TRequisiteValues& now);

enum class TSaveResult { Saved, Refused, Missing };
// Saves the requisites of a stored client: the history lines, one update of
// the fifteen columns and the last-change stamp, in one transaction. Refused
// for a user who may not edit the client; Missing for client 0 or a client
// that is not stored. Throws TDbError.
TSaveResult Save(TConnection& db, const TSession& session, qint64 client, const TRequisiteValues& values);

}  // namespace ClientRequisites
