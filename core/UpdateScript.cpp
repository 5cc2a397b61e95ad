#include "UpdateScript.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include "Errors.h"
#include "Log.h"
#include "Seams.h"
#include "TConnection.h"

namespace UpdateScript {

namespace {

const QString kFileName = QStringLiteral("../update.sql");

void ensureTable(TConnection& db) {
  db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS UpdateScripts (f_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "f_hash TEXT, f_dateTime DATETIME, f_state INTEGER)"));
}

// The state recorded for the script, or 0.
int recorded(TConnection& db, const QByteArray& hash) {
  return db.Scalar(QStringLiteral("SELECT f_state FROM UpdateScripts WHERE f_hash = @0 ORDER BY f_state LIMIT 1"),
                   {QString::fromLatin1(hash)})
      .toInt();
}

bool isText(const QByteArray& bytes, QString* text) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  *text = decoder.decode(bytes);
  if (decoder.hasError()) return false;
  if (text->startsWith(QChar(0xFEFF))) text->remove(0, 1);
  return true;
}

// What a script may change beyond its own connection: SQLite's memory limits
// and the folder of its temporary files hold for every connection of the
// process. Read before the script, and put back when it changed them, also
// after a script that failed as a whole (they are no part of a transaction).
class TProcessSettings {
public:
  explicit TProcessSettings(TConnection& db)
      : m_db(db),
        m_softHeap(db.Scalar(QStringLiteral("PRAGMA soft_heap_limit")).toLongLong()),
        m_hardHeap(db.Scalar(QStringLiteral("PRAGMA hard_heap_limit")).toLongLong()),
        m_tempFolder(db.Scalar(QStringLiteral("PRAGMA temp_store_directory")).toString()) {}
  TProcessSettings(const TProcessSettings&) = delete;
  TProcessSettings& operator=(const TProcessSettings&) = delete;
  ~TProcessSettings() {
    try {
      restore();
    } catch (const std::exception& e) {
      Log::Write(QStringLiteral("Настройки SQLite после файла обновления не восстановлены"), e.what());
    }
  }

private:
  void restore() {
    if (m_db.Scalar(QStringLiteral("PRAGMA soft_heap_limit")).toLongLong() != m_softHeap)
      sqlite3_soft_heap_limit64(m_softHeap);
    if (m_db.Scalar(QStringLiteral("PRAGMA hard_heap_limit")).toLongLong() != m_hardHeap)
      sqlite3_hard_heap_limit64(m_hardHeap);
    if (m_db.Scalar(QStringLiteral("PRAGMA temp_store_directory")).toString() != m_tempFolder) {
      QString quoted = m_tempFolder;
      quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
      m_db.Exec(QStringLiteral("PRAGMA temp_store_directory = '") + quoted + QLatin1Char('\''));
    }
  }

  TConnection& m_db;
  qint64 m_softHeap;
  qint64 m_hardHeap;
  QString m_tempFolder;
};

}  // namespace

bool ControlsTransaction(const QString& statement) {
  qsizetype i = 0;
  const qsizetype n = statement.size();
  // Blanks and comments before the first word.
  for (;;) {
    while (i < n && statement[i].isSpace()) ++i;
    if (statement.mid(i, 2) == QLatin1String("--")) {
      while (i < n && statement[i] != QLatin1Char('\n')) ++i;
    } else if (statement.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else {
      break;
    }
  }
  qsizetype j = i;
  while (j < n && statement[j].isLetter() && statement[j].unicode() < 128) ++j;
  static const QStringList words{QStringLiteral("BEGIN"),   QStringLiteral("COMMIT"),  QStringLiteral("ROLLBACK"),
                                 QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("END"),
                                 QStringLiteral("VACUUM"),  QStringLiteral("ATTACH"),  QStringLiteral("DETACH")};
  return words.contains(statement.mid(i, j - i).toUpper());
}

QStringList SplitStatements(const QString& line) {
  QStringList out;
  QString current;
  const auto push = [&out](QString s) {
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';'))) s = s.left(s.size() - 1).trimmed();
    if (!s.isEmpty()) out << s;
  };
  for (const QChar c : line) {
    current += c;
    if (c == QLatin1Char(';') && sqlite3_complete(current.toUtf8().constData())) {
      push(current);
      current.clear();
    }
  }
  push(current);
  return out;
}

void RecordNotice(TConnection& db, const QByteArray& hash, State state) {
  ensureTable(db);
  db.Exec(QStringLiteral("INSERT INTO UpdateScripts (f_hash, f_dateTime, f_state) VALUES (@0, @1, @2)"),
          {QString::fromLatin1(hash), Seams::Now(), int(state)});
}

TOutcome Run(TConnection& db, const QString& path) {
  TOutcome outcome;
  QFile file(path);
  if (!file.exists()) {
    // Made empty, as the administrator expects to find it.
    if (file.open(QIODevice::WriteOnly)) file.close();
    return outcome;
  }
  if (!file.open(QIODevice::ReadOnly)) return outcome;
  const QByteArray bytes = file.readAll();
  file.close();
  if (bytes.trimmed().isEmpty()) return outcome;

  ensureTable(db);
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  const int state = recorded(db, hash);
  // The file can be emptied in place (its folder may be read-only). A file
  // that nobody may write is left alone even by a process that could.
  const bool writable = (file.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                               QFileDevice::WriteOther)) &&
                        file.open(QIODevice::ReadWrite);
  file.close();
  if (state == Ran || state == NotText) {
    // Already run (or refused): only the emptying is tried again.
    if (writable && state == Ran && file.open(QIODevice::ReadWrite)) file.resize(0);
    return outcome;
  }
  QString text;
  if (!isText(bytes, &text)) {
    outcome.Notice = QStringLiteral("Файл обновления %1 не выполнен: он не является текстом в кодировке UTF-8.")
                         .arg(kFileName);
    outcome.Hash = hash;
    outcome.NoticeState = NotText;
    return outcome;
  }
  if (!writable) {
    if (state != CannotEmpty) {
      outcome.Notice = QStringLiteral("Файл обновления %1 не выполнен: программа не может очистить его после "
                                      "выполнения (нет права на запись в файл). Выполните программу с правом записи "
                                      "в этот файл или удалите его.")
                           .arg(kFileName);
      outcome.Hash = hash;
      outcome.NoticeState = CannotEmpty;
    }
    return outcome;
  }

  // The script runs on a connection of its own, opened as the program's is
  // and closed after it: whatever it sets for its connection (a writable
  // schema, foreign keys, triggers, the journal, the busy wait, read-only,
  // the LIKE of the dialect, temporary tables and triggers …) ends with it,
  // and the program's connection goes on as it was.
  TProcessSettings processSettings(db);
  TConnection script(db.Path());
  script.BusyTimeoutMs = db.BusyTimeoutMs;
  script.Open(false);
  {
    TTransaction transaction(script);
    for (QString line : text.split(QLatin1Char('\n'))) {
      line.remove(QLatin1Char('\r'));
      for (const QString& statement : SplitStatements(line)) {
        // The script runs inside one transaction: a statement that would
        // end it, open another or reach another file is refused.
        if (ControlsTransaction(statement)) {
          outcome.FailedStatements << statement;
          continue;
        }
        try {
          script.Exec(statement);
        } catch (const TDbError&) {
          outcome.FailedStatements << statement;
        }
      }
    }
    // The record of the run is written even after a script that made its
    // connection read-only.
    script.Exec(QStringLiteral("PRAGMA query_only = 0"));
    // A statement that ended the transaction itself leaves nothing to commit.
    RecordNotice(script, hash, Ran);
    if (InTransaction(script)) transaction.Commit();
  }
  script.Close();
  if (file.open(QIODevice::ReadWrite)) file.resize(0);
  return outcome;
}

}  // namespace UpdateScript
