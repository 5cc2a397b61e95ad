/*
 * Adds files and links to a sale and deletes them, refusing up front unless the user is logged in
 * and may change the sale. AddFile and AddDropped share one helper, which hands StoredFiles::Add
 * two callbacks: one inserts the row, the other does the follow-up writes. AddLink and Delete have
 * no such helper and run their own transaction. Files and links share one table and are told apart
 * by f_isLink.
 */
#include "SaleFiles.h"

#include "Journal.h"
#include "SaleRights.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TSession.h"

namespace SaleFiles {

namespace {

const QChar kQuote = QLatin1Char('"');

// Number 15 with the phrase for a file and the value a.pdf gives: Для продажи  "15" добавлен файл
// "a.pdf". The phrase must bring its own spaces on both sides.
QString historyText(const QString& saleNumber, const QString& phrase, const QString& value) {
  return QStringLiteral("Для продажи  ") + kQuote + saleNumber + kQuote + phrase + kQuote + value + kQuote;
}

bool mayChange(TConnection& db, const TSession& session, const TSaleRef& sale) {
  return session.LoggedIn && SaleRights::MayChangeSale(db, session, sale.Sale);
}

TResult add(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale, const QString& path,
            const QString& description, bool dropped, qint64* id) {
  if (!mayChange(db, session, sale)) return TResult::Refused;
  // The row keeps only the extension in f_FileName; the description goes to f_Note.
  const auto insertRow = [&] {
    db.Exec(QStringLiteral("INSERT INTO SaleFiles (f_Sale, f_Note, f_FileName, f_isLink) VALUES (@0, @1, @2, 0)"),
            {sale.Sale, description, StoredFiles::ExtensionOf(path)});
    return db.LastInsertId();
  };
  // A dropped file ends here with no history line and no change stamp; its row and content are
  // stored as usual.
  const auto then = [&](qint64) {
    if (dropped) return;
    Journal::AddEntry(db, session.UserId, kHistoryKind, int(sale.Sale), FileHistoryText(sale.Number, description));
    SaleStore::TouchClient(db, sale.Client);
  };
  switch (StoredFiles::Add(db, store, TFileKind::Sale, path, StoredFiles::kMaxValueSize, insertRow, then, id)) {
    case StoredFiles::TAddResult::Added:
      return TResult::Done;
    case StoredFiles::TAddResult::TooLarge:
      return TResult::TooLarge;
    case StoredFiles::TAddResult::Unreadable:
      break;
  }
  return TResult::Unreadable;
}

}  // namespace

QString ListSql() {
  return QStringLiteral("SELECT f_id, f_Sale, f_Note, f_FileName, f_isLink FROM SaleFiles WHERE f_Sale = @0 ORDER BY f_id");
}

QString FileHistoryText(const QString& saleNumber, const QString& description) {
  return historyText(saleNumber, QStringLiteral(" добавлен файл "), description);
}

QString LinkHistoryText(const QString& saleNumber, const QString& link) {
  return historyText(saleNumber, QStringLiteral(" добавлена ссылка "), link);
}

QString FileNameOf(const QString& path) {
  // Takes whichever separator comes last, so mixed paths work: in C:\docs/a.pdf they stand at 2
  // and 7, and the name starts at 8. Without a separator both searches give -1 and the whole path
  // is returned.
  const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(slash + 1);
}

TResult AddFile(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale, const QString& path,
                const QString& description, qint64* id) {
  return add(db, store, session, sale, path, description, false, id);
}

TResult AddDropped(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale,
                   const QString& path, qint64* id) {
  return add(db, store, session, sale, path, FileNameOf(path), true, id);
}

TResult AddLink(TConnection& db, const TSession& session, const TSaleRef& sale, const QString& link, qint64* id) {
  if (!mayChange(db, session, sale)) return TResult::Refused;
  TTransaction transaction(db);
  // @1 is used twice, so the link's text is both its description and its file name.
  db.Exec(QStringLiteral("INSERT INTO SaleFiles (f_Sale, f_Note, f_FileName, f_isLink) VALUES (@0, @1, @1, 1)"),
          {sale.Sale, link});
  // Read before the journal entry is added, because a further insert on this connection could
  // replace the last id.
  const qint64 newId = db.LastInsertId();
  Journal::AddEntry(db, session.UserId, kHistoryKind, int(sale.Sale), LinkHistoryText(sale.Number, link));
  transaction.Commit();
  // The caller's id is written only once the row is committed.
  if (id) *id = newId;
  return TResult::Done;
}

// Done is also the answer when the row is not found in this sale or when the content could not be
// removed, so reload the list to see what is left.
TResult Delete(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale, qint64 id) {
  if (!mayChange(db, session, sale)) return TResult::Refused;
  TTransaction transaction(db);
  const QVariant isLink =
      db.Scalar(QStringLiteral("SELECT f_isLink FROM SaleFiles WHERE f_id = @0 AND f_Sale = @1"), {id, sale.Sale});
  if (!isLink.isValid()) return TResult::Done;  // gone meanwhile
  // A link has no content; a file whose content cannot be removed keeps its row.
  if (isLink.toInt() == 0 && !store.Remove(TFileKind::Sale, id)) return TResult::Done;
  db.Exec(QStringLiteral("DELETE FROM SaleFiles WHERE f_id = @0 AND f_Sale = @1"), {id, sale.Sale});
  SaleStore::TouchClient(db, sale.Client);
  transaction.Commit();
  return TResult::Done;
}

}  // namespace SaleFiles
