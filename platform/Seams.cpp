/*
 * Asks a replaceable hook first and falls back to the system clock or Qt's global generator. Today
 * follows Now, so one hook fixes both.
 */
#include "Seams.h"

#include <QRandomGenerator>

namespace {
std::function<QDateTime()>& nowHook() {
  static std::function<QDateTime()> hook;
  return hook;
}
std::function<qint64(qint64, qint64)>& randomHook() {
  static std::function<qint64(qint64, qint64)> hook;
  return hook;
}
}  // namespace

namespace Seams {
QDateTime Now() { return nowHook() ? nowHook()() : QDateTime::currentDateTime(); }
QDate Today() { return Now().date(); }
qint64 RandomInt(qint64 lo, qint64 hi) {
  if (randomHook()) return randomHook()(lo, hi);
  // bounded excludes its upper end: RandomInt(1, 6) calls bounded(1, 7).
  return QRandomGenerator::global()->bounded(lo, hi + 1);
}
void SetNow(std::function<QDateTime()> now) { nowHook() = std::move(now); }
void SetRandom(std::function<qint64(qint64, qint64)> random) { randomHook() = std::move(random); }
}  // namespace Seams
