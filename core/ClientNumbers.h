#pragma once
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class TConnection;

// Client numbers (Clients.f_InternalId): every table refers to a client by
// this number. It is drawn at random from 1 to 99,999,999; the unique index on
// the column refuses a number that is taken, and the number is then drawn
// again, so two workstations creating clients at once never share one.
// Every place that creates a client goes through CreateClient.
namespace ClientNumbers {

inline constexpr qint64 kFirst = 1;
inline constexpr qint64 kLast = 99999999;
// How many numbers are tried before giving up (a nearly full range).
inline constexpr int kMaxDraws = 1000;

// One uniformly drawn number (through the randomness seam).
qint64 Draw();

// Inserts a Clients row with a newly drawn number and the given columns
// (names f_…, checked; values bound). Returns the number. Throws TDbError on
// any other failure, or when kMaxDraws numbers in a row were taken.
qint64 CreateClient(TConnection& db, const QVector<QPair<QString, QVariant>>& columns);

}  // namespace ClientNumbers
