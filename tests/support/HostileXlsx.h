#pragma once
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

// Workbooks that unpack to a huge token around a few plain cells, written at
// run time (a few hundred kilobytes on disk): the reader must stay small on
// them. Every workbook has the shared strings "Первая" and "Вторая" and one
// sheet: A1 (the first string, unless the kind puts something else there),
// A2 (the second string) and B2 (42).
namespace HostileXlsx {

enum class Kind {
  CommentInSheet,    // a comment between the two rows
  CommentInStrings,  // a comment between the two shared strings
  CDataInCell,       // A1 an inline string of one CDATA section of 'Я'
  CDataInStrings,    // the first shared string one CDATA section of 'Я'
  TextInCell,        // text after A1's value, inside its element
  TextInStrings,     // text after the first shared string's <t>, inside its <si>
  LongCell,          // A1 an inline string of 'Я'
  LongString,        // the first shared string all 'Я'
  LongAttribute,     // an attribute of A1
  LongInstruction,   // a processing instruction between the two rows
};

// Writes the workbook with a filler of `megabytes` MB as the huge token;
// false when it could not be written.
bool Write(const QString& path, Kind kind, int megabytes);

// The parts every such workbook has besides its sheet and shared strings:
// the relationships and the workbook naming one sheet, "Лист1".
QVector<QPair<QString, QByteArray>> BookParts();

// A short name of the kind ("comment in sheet").
QString Name(Kind kind);

}  // namespace HostileXlsx
