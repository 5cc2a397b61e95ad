/*
 * Writes small xlsx workbooks in which one spot, such as a comment, a cell's text or an attribute,
 * is stretched to a given number of megabytes. Write builds the shared strings and the sheet as
 * lists of pieces, where an empty piece marks the spot, and add compresses them into the archive,
 * putting the filler in place of the mark. The filler is written chunk by chunk, so the full size
 * is never held in memory. Ordinary data follows the spot, so a test can tell whether a reader got
 * past it.
 */
#include "HostileXlsx.h"

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QVector>

namespace HostileXlsx {

namespace {

// Each empty piece becomes megabytes times the chunk; with 0 it adds nothing. The last argument of
// the open call turns on zip64, which an entry of 4 GiB or more needs.
bool add(zipFile zf, const char* name, const QVector<QByteArray>& pieces, const QByteArray& filler, int megabytes) {
  if (zipOpenNewFileInZip64(zf, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_COMPRESSION, 1) !=
      ZIP_OK)
    return false;
  // The filler goes where a piece is empty.
  const QByteArray chunk = filler.repeated((1 << 20) / filler.size());
  for (const QByteArray& piece : pieces) {
    if (!piece.isEmpty()) {
      if (zipWriteInFileInZip(zf, piece.constData(), unsigned(piece.size())) != ZIP_OK) return false;
      continue;
    }
    for (int i = 0; i < megabytes; ++i)
      if (zipWriteInFileInZip(zf, chunk.constData(), unsigned(chunk.size())) != ZIP_OK) return false;
  }
  return zipCloseFileInZip(zf) == ZIP_OK;
}

}  // namespace

// The parts that are the same for every kind. Target is relative to xl/, so it has to match the
// name xl/worksheets/sheet1.xml under which Write adds the sheet, and r:id has to match the
// relationship's Id.
QVector<QPair<QString, QByteArray>> BookParts() {
  return {{QStringLiteral("xl/_rels/workbook.xml.rels"),
           "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
          {QStringLiteral("xl/workbook.xml"),
           "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
           "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"}};
}

// A kind without a case here gets an empty name.
QString Name(Kind kind) {
  switch (kind) {
    case Kind::CommentInSheet: return QStringLiteral("comment in sheet");
    case Kind::CommentInStrings: return QStringLiteral("comment in sharedStrings");
    case Kind::CDataInCell: return QStringLiteral("CDATA in a cell");
    case Kind::CDataInStrings: return QStringLiteral("CDATA in sharedStrings");
    case Kind::TextInCell: return QStringLiteral("text between elements in a cell");
    case Kind::TextInStrings: return QStringLiteral("text between elements in sharedStrings");
    case Kind::LongCell: return QStringLiteral("one long cell");
    case Kind::LongString: return QStringLiteral("one long shared string");
    case Kind::LongAttribute: return QStringLiteral("one long attribute");
    case Kind::LongInstruction: return QStringLiteral("one long processing instruction");
  }
  return {};
}

bool Write(const QString& path, Kind kind, int megabytes) {
  const QByteArray fill;  // an empty piece: the filler
  QByteArray filler = "x";
  // Where the filler is cell text it is Cyrillic, two bytes a character in UTF-8: 10 megabytes
  // make 5242880 characters, against 10485760 of "x".
  if (kind == Kind::CDataInCell || kind == Kind::CDataInStrings || kind == Kind::LongCell || kind == Kind::LongString)
    filler = "Я";

  QVector<QByteArray> strings{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"};
  // Kinds that put the filler in the sheet take the default, so a book has only one stretched
  // spot. "Вторая" follows as string 1 in either case.
  switch (kind) {
    case Kind::CommentInStrings: strings << "<si><t>Первая</t></si><!--" << fill << "-->"; break;
    case Kind::CDataInStrings: strings << "<si><t><![CDATA[" << fill << "]]></t></si>"; break;
    case Kind::TextInStrings: strings << "<si><t>Первая</t>" << fill << "</si>"; break;
    case Kind::LongString: strings << "<si><t>" << fill << "</t></si>"; break;
    default: strings << "<si><t>Первая</t></si>"; break;
  }
  strings << "<si><t>Вторая</t></si></sst>";

  QVector<QByteArray> sheet{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<sheetData><row r=\"1\">"};
  // A1 shows string 0 unless the kind needs its text inline, in which case string 0 is unused.
  switch (kind) {
    case Kind::CDataInCell: sheet << "<c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[" << fill << "]]></t></is></c>"; break;
    case Kind::TextInCell: sheet << "<c r=\"A1\" t=\"s\"><v>0</v>" << fill << "</c>"; break;
    case Kind::LongCell: sheet << "<c r=\"A1\" t=\"inlineStr\"><is><t>" << fill << "</t></is></c>"; break;
    case Kind::LongAttribute: sheet << "<c r=\"A1\" t=\"s\" x=\"" << fill << "\"><v>0</v></c>"; break;
    default: sheet << "<c r=\"A1\" t=\"s\"><v>0</v></c>"; break;
  }
  sheet << "</row>";
  if (kind == Kind::CommentInSheet) sheet << "<!--" << fill << "-->";
  if (kind == Kind::LongInstruction) sheet << "<?filler " << fill << "?>";
  // Row 2 comes after the filler: A2 points to string 1 and B2 holds the plain number 42.
  sheet << "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>42</v></c></row></sheetData></worksheet>";

  QFile::remove(path);
  zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  // The content is a single non-empty piece, so no filler is used and the size is 0. After a
  // failed part, ok keeps the later ones from being added.
  for (const auto& [name, content] : BookParts()) ok = ok && add(zf, name.toUtf8().constData(), {content}, filler, 0);
  ok = ok && add(zf, "xl/sharedStrings.xml", strings, filler, megabytes);
  ok = ok && add(zf, "xl/worksheets/sheet1.xml", sheet, filler, megabytes);
  // zipClose stands first so that it runs even when a part failed; it writes the archive's
  // directory and frees the handle.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

}  // namespace HostileXlsx
