#pragma once
#include <QString>

#include "FileStore.h"

class TConnection;
struct TSession;

// Files and links of a client (the "Файлы" tab of the client card) and the
// files attached to a relation. Lists read no content; contents go through
// a FileStore. No widget here.
namespace ClientFiles {

inline const QString kHistoryKind = QStringLiteral("Файлы клиента");
inline constexpr int kFilesTopic = 7328;
// The largest file a client may keep (a file of exactly this size is taken).
inline constexpr qint64 kMaxFileSize = 200000000;

inline const QString kDescriptionPrompt = QStringLiteral("Укажите описание файла");
inline const QString kTooLargeText = QStringLiteral("Файл не был добавлен. Превышен допустимый размер файла");
inline const QString kLoadFailedText = QStringLiteral("Не удалось загрузить файл. Возможно он занят другим приложением.");
inline const QString kLinkFailedText = QStringLiteral("Не удалось добавить ссылку!");
inline const QString kOpenFailedText = QStringLiteral("Не удалось открыть файл");
inline const QString kSaveFailedText = QStringLiteral("Не удалось сохранить файл");
inline const QString kDropNote = QStringLiteral(
    "Вы можете перенести сюда внешние файлы, удерживая их левой кнопкой мыши и перетаскивая в данный раздел");

// The client's files and links (@0: client number), every column but the
// content, in the order they were added.
QString ListSql();

// May the user add and delete files of the client: not a guest, not barred
// from the tab or the main information, allowed to edit the client.
bool MayChange(TConnection& db, const TSession& session, qint64 client);

// "Для клиента  "<name>" добавлен файл "<description>"" and the same with
// " добавлена ссылка ".
QString FileHistoryText(const QString& clientName, const QString& description);
QString LinkHistoryText(const QString& clientName, const QString& link);

enum class TResult { Done, Refused, TooLarge, Unreadable };
// Adds the file at path with its description: its row, content, history line
// and the client's change date in one transaction. A file over
// kMaxFileSize gives TooLarge and one that cannot be read Unreadable, both
// with nothing written. Throws TAppError when the write fails (nothing is
// left written either).
TResult AddFile(TConnection& db, FileStore& store, const TSession& session, qint64 client, const QString& path,
                const QString& description, qint64* id = nullptr);
// Adds a link with its history line and the change date. Throws TDbError.
TResult AddLink(TConnection& db, const TSession& session, qint64 client, const QString& link, qint64* id = nullptr);
// Deletes a file or link of the client with its content; the change date is
// stamped, no history line is written. A link's content is never looked for
// in the store. Refused when the user may not change the client's files.
// Throws TDbError.
TResult Delete(TConnection& db, FileStore& store, const TSession& session, qint64 client, qint64 id);

}  // namespace ClientFiles

// Files attached to a relation: no size limit of their own (a database
// value's limit still holds), no history line.
namespace RelationFiles {

// The files of one relation (@0: Relations.f_Id), without their content.
QString ListSql();

// Attaches the file at path to the client's relation; the change date of
// the client is stamped. Refused when the user may not change the client's
// relations or the relation is not the client's.
ClientFiles::TResult Attach(TConnection& db, FileStore& store, const TSession& session, qint64 client,
                            qint64 relation, const QString& path, const QString& description, qint64* id = nullptr);
// Deletes a file of one of the client's relations with its content and
// stamps the change date.
ClientFiles::TResult Delete(TConnection& db, FileStore& store, const TSession& session, qint64 client, qint64 id);

}  // namespace RelationFiles
