#pragma once
#include <QByteArray>
#include <QString>

// Text in windows-1251, the code page letters and text files of the program
// are kept in. Our own table: Qt's converters may lack this code page.
namespace Cp1251 {

// Encodes text; a character the code page lacks becomes the HTML character
// reference "&#N;" (N decimal), so an HTML document loses nothing.
QByteArray EncodeHtml(const QString& text);
// Decodes bytes; the one unassigned byte (0x98) becomes U+FFFD.
QString Decode(const QByteArray& bytes);
// True when every character of the text has a byte of its own in the code page.
bool Encodable(const QString& text);

// The character set an HTML file names in its <meta> (lower case), or "".
QString HtmlCharset(const QByteArray& html);
// How a letter's HTML bytes are read, in the editor and in every mailing:
// in the character set its <meta> names (windows-1251 or UTF-8); without
// one, as UTF-8 when they are valid UTF-8, else as windows-1251.
bool HtmlIsUtf8(const QByteArray& html);
// HTML bytes as text, read so.
QString DecodeHtml(const QByteArray& html);

}  // namespace Cp1251
