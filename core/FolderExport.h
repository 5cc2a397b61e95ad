#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

class TConnection;
struct TSession;

// "Экспорт в Excel" of a folder of the client tree: one row per client the
// user may see with its name, activity, phones, e-mails, web site, legal
// address and source, written to a workbook named after the folder.
namespace FolderExport {

struct TRow {
  QString Name, Activity, Phones, EMails, Web, Address, HowKnow;
};

// The headers of columns A to G.
const QStringList& Headers();

// The clients filed directly in the folder (every client for 0) that the user
// may see, in table order. The phones are the client's own followed by its
// contacts' work phones in their order, each one added when it is not empty
// and differs from the whole text gathered so far, after ", "; the e-mails
// the same way. Throws TDbError.
QVector<TRow> Rows(TConnection& db, const TSession& s, int folder);

// The node's text as one file name with ".xlsx": / \ : * ? " < > | become
// "_", leading dots are dropped; "_" when nothing is left.
QString FileName(const QString& nodeText);

// The workbook at path, replacing a file there; row 1 the headers (bold,
// black, 12 pt "Times New Roman", centred), every used cell with a thin
// border, columns as wide as their longest text. Nothing is left at path
// when it fails (an earlier file stays). Throws TFileError.
void Write(const QString& path, const QVector<TRow>& rows);

}  // namespace FolderExport
