/*
 * Builds one INSERT and runs it with fresh random numbers until the database accepts one, without
 * looking for a free number beforehand.
 */
#include "ClientNumbers.h"

#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

#include "Errors.h"
#include "Seams.h"
#include "TConnection.h"

namespace ClientNumbers {

qint64 Draw() { return Seams::RandomInt(kFirst, kLast); }

qint64 CreateClient(TConnection& db, const QVector<QPair<QString, QVariant>>& columns) {
  // Column names cannot be bound and are joined into the SQL text, so anything but a plain f_ name
  // throws.
  static const QRegularExpression identifier(QStringLiteral("^f_[A-Za-z0-9_]{1,60}$"));
  QStringList names{QStringLiteral("f_InternalId")};
  QStringList markers{QStringLiteral("@0")};
  QVariantList values{QVariant()};
  for (const auto& [name, value] : columns) {
    if (!identifier.match(name).hasMatch() || name.compare(QLatin1String("f_InternalId"), Qt::CaseInsensitive) == 0)
      throw TDbError(QStringLiteral("Недопустимое имя поля: ") + name);
    // values already holds the number's slot, so the first column gets @1, the second @2.
    markers << QLatin1Char('@') + QString::number(values.size());
    names << name;
    values << value;
  }
  const QString sql = QStringLiteral("INSERT INTO Clients (") + names.join(QStringLiteral(", ")) +
                      QStringLiteral(") VALUES (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
  for (int attempt = 0; attempt < kMaxDraws; ++attempt) {
    const qint64 number = Draw();
    values[0] = number;
    try {
      db.Exec(sql, values);
      return number;
    } catch (const TDbError& e) {
      // Only a number that is taken is drawn again.
      if ((e.Code & 0xff) != SQLITE_CONSTRAINT) throw;
      // The low byte is SQLite's primary code: 2067 (unique) gives 19, a constraint. If no row has
      // this number, another constraint failed and a new draw would not help.
      if (!db.Scalar(QStringLiteral("SELECT 1 FROM Clients WHERE f_InternalId = @0"), {number}).isValid()) throw;
    }
  }
  throw TDbError(QStringLiteral("Не удалось подобрать свободный номер клиента"));
}

}  // namespace ClientNumbers
