#pragma once
#include <QString>

#include "FileStore.h"

class TConnection;
struct TSession;

// Files and links of a sale (the "Файлы" page of the sale editor). Lists read
// no content; contents go through a FileStore. No widget here.
namespace SaleFiles {

inline const QString kHistoryKind = QStringLiteral("Файлы продажи");
inline const QString kDropQuestion = QStringLiteral("Добавить файлы для продажи?");

// The sale's files and links (@0: sale id), every column but the content, in
// the order they were added.
QString ListSql();

// "Для продажи  "<number>" добавлен файл "<description>"" and the same with
// " добавлена ссылка ".
QString FileHistoryText(const QString& saleNumber, const QString& description);
QString LinkHistoryText(const QString& saleNumber, const QString& link);

// The name of a dropped file with its extension, without its folders.
QString FileNameOf(const QString& path);

// What the sale editor knows of its sale.
struct TSaleRef {
  qint64 Client = 0;
  qint64 Sale = 0;
  QString Number;  // the number field's text
};

enum class TResult { Done, Refused, TooLarge, Unreadable };
// Adds the file at path with its description: the file is read whole first,
// then its row, content, history line and the client's change date are
// written in one transaction. A file larger than a database value can hold
// gives TooLarge and one that cannot be read Unreadable, both with nothing
// written; a guest is refused. Throws TAppError when the write fails (nothing
// is left written either).
TResult AddFile(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale, const QString& path,
                const QString& description, qint64* id = nullptr);
// A dropped file: described by its name, no history line, the client left
// alone; otherwise as AddFile.
TResult AddDropped(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale,
                   const QString& path, qint64* id = nullptr);
// Adds a link with its history line. Throws TDbError.
TResult AddLink(TConnection& db, const TSession& session, const TSaleRef& sale, const QString& link,
                qint64* id = nullptr);
// Deletes a file or link of the sale with its content and stamps the
// client's change date; no history line. Refused for a guest. Throws TDbError.
TResult Delete(TConnection& db, FileStore& store, const TSession& session, const TSaleRef& sale, qint64 id);

}  // namespace SaleFiles
