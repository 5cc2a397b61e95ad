#pragma once
#include <QDateTime>
#include <functional>

// Time and randomness come through here, so that tests can fix them.
namespace Seams {
QDateTime Now();
QDate Today();
// A uniformly drawn integer in [lo, hi].
qint64 RandomInt(qint64 lo, qint64 hi);

void SetNow(std::function<QDateTime()> now);          // empty restores the clock
void SetRandom(std::function<qint64(qint64, qint64)> random);  // empty restores the generator
}  // namespace Seams
