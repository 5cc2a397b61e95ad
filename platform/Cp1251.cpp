/*
 * Converts between QString and windows-1251 bytes and decides how the bytes of an HTML file are
 * read. One table serves both directions: decoding indexes it, encoding looks characters up in a
 * hash inverted from it on first use. DecodeHtml goes by HtmlIsUtf8, which follows the charset
 * HtmlCharset finds and otherwise tests the bytes.
 */
#include "Cp1251.h"

#include <QHash>
#include <QRegularExpression>

namespace Cp1251 {
namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

const QHash<char32_t, char>& reverseTable() {
  static const QHash<char32_t, char> table = [] {
    QHash<char32_t, char> t;
    // The slot of 0x98 holds U+FFFD and is skipped; otherwise a replacement character in the text
    // would be encoded as that unassigned byte.
    for (int i = 0; i < 64; ++i)
      if (kHigh[i] != 0xFFFD) t.insert(kHigh[i], char(0x80 + i));
    for (int i = 0; i < 64; ++i) t.insert(char32_t(0x0410 + i), char(0xC0 + i));
    return t;
  }();
  return table;
}

// The byte of a code point, or -1.
int byteOf(char32_t cp) {
  if (cp < 0x80) return int(cp);
  const auto& t = reverseTable();
  const auto it = t.constFind(cp);
  // Through uchar, because a signed char would make 0xC0 negative and look like a missing
  // character.
  return it == t.constEnd() ? -1 : int(uchar(*it));
}

}  // namespace

QByteArray EncodeHtml(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t cp = text.at(i).unicode();
    // A surrogate pair is joined first, so U+1F600 gives one reference, "&#128512;", and not two
    // halves.
    if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    const int b = byteOf(cp);
    if (b >= 0) out.append(char(b));
    else out.append("&#" + QByteArray::number(quint32(cp)) + ';');
  }
  return out;
}

QString Decode(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const uchar b = uchar(c);
    if (b < 0x80) out.append(QChar(b));
    else if (b < 0xC0) out.append(QChar(kHigh[b - 0x80]));
    else out.append(QChar(char16_t(0x0410 + (b - 0xC0))));
  }
  return out;
}

bool Encodable(const QString& text) {
  // Goes by UTF-16 units: surrogates are not in the table, so a character beyond U+FFFF gives
  // false. Empty text gives true.
  for (const QChar c : text)
    if (byteOf(c.unicode()) < 0) return false;
  return true;
}

QString HtmlCharset(const QByteArray& html) {
  // Only the head is looked at: the <meta> stands before the body.
  qsizetype end = html.indexOf("<body");
  if (end < 0) end = html.indexOf("<BODY");
  // Latin-1 turns each byte into one character, so the ASCII pattern matches before the real
  // encoding is known.
  const QString head = QString::fromLatin1(end < 0 ? html.left(4096) : html.left(end));
  static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
  const auto m = meta.match(head);
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool HtmlIsUtf8(const QByteArray& html) {
  const QString cs = HtmlCharset(html);
  if (cs == QLatin1String("windows-1251") || cs == QLatin1String("cp1251") || cs == QLatin1String("win-1251"))
    return false;
  // Another charset name, such as koi8-r, also falls through to the byte test below.
  if (cs == QLatin1String("utf-8") || cs == QLatin1String("utf8")) return true;
  // No word about it: windows-1251 text is practically never valid UTF-8,
  // and invalid UTF-8 does not come back the same through a QString.
  return QString::fromUtf8(html).toUtf8() == html;
}

QString DecodeHtml(const QByteArray& html) { return HtmlIsUtf8(html) ? QString::fromUtf8(html) : Decode(html); }

}  // namespace Cp1251
