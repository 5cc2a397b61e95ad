/*
 * Reads and writes a document template as XML: page settings, three HTML texts and images in
 * base64. Parse fills a local template and copies it to out only when its checks have passed, so a
 * refusal at any point leaves out as the Blank template set at the start. Serialize writes the
 * elements and attributes that Parse looks for, with the portrait sides and the orientation kept
 * apart; SheetMm combines them.
 */
#include "TDocTemplate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QSizeF TPageSetup::SheetMm() const {
  return Landscape ? QSizeF(HeightMm, WidthMm) : QSizeF(WidthMm, HeightMm);
}

// "Custom" changes only Size and keeps the current sides; an unknown name changes nothing.
bool TPageSetup::SetNamedSize(const QString& name) {
  if (name == QLatin1String("A4")) { WidthMm = 210; HeightMm = 297; }
  else if (name == QLatin1String("A5")) { WidthMm = 148; HeightMm = 210; }
  else if (name == QLatin1String("Letter")) { WidthMm = 215.9; HeightMm = 279.4; }
  else if (name != QLatin1String("Custom")) return false;
  Size = name;
  return true;
}

namespace {
// A missing attribute counts as success and leaves out alone, so the default or named size stands.
// Both bounds are allowed: with 20 and 2000, 20 passes and 19.9 fails.
bool readNumber(const QXmlStreamAttributes& a, const char* name, double& out, double lo, double hi) {
  if (!a.hasAttribute(QLatin1String(name))) return true;
  bool ok = false;
  const double v = a.value(QLatin1String(name)).toDouble(&ok);
  if (!ok || v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

bool TDocTemplate::Parse(const QByteArray& bytes, TDocTemplate& out) {
  out = Blank();
  if (bytes.isEmpty()) return false;
  TDocTemplate t = Blank();
  // Blank's empty paragraph must not appear in a document that has no body element.
  t.BodyHtml.clear();
  QXmlStreamReader xml(bytes);
  if (!xml.readNextStartElement() || xml.name() != FormatMarker()) return false;
  bool ok = false;
  const int version = xml.attributes().value(QLatin1String("version")).toInt(&ok);
  if (!ok || version < 1 || version > Version()) return false;
  while (xml.readNextStartElement()) {
    const auto name = xml.name();
    if (name == QLatin1String("page")) {
      const auto a = xml.attributes();
      const QString size = a.value(QLatin1String("size")).toString();
      if (!size.isEmpty() && !t.Page.SetNamedSize(size)) return false;
      // Read after the named size, so explicit sides win: size A4 with width 200 gives 200 by 297.
      if (!readNumber(a, "width", t.Page.WidthMm, 20, 2000) || !readNumber(a, "height", t.Page.HeightMm, 20, 2000) ||
          !readNumber(a, "left", t.Page.LeftMm, 0, 500) || !readNumber(a, "top", t.Page.TopMm, 0, 500) ||
          !readNumber(a, "right", t.Page.RightMm, 0, 500) || !readNumber(a, "bottom", t.Page.BottomMm, 0, 500))
        return false;
      t.Page.Landscape = a.value(QLatin1String("orientation")) == QLatin1String("landscape");
      // Moves to the end of page; without this the next readNextStartElement would meet that end
      // tag, return false and end the loop before the header.
      xml.skipCurrentElement();
    } else if (name == QLatin1String("header")) {
      t.HeaderHtml = xml.readElementText();
    } else if (name == QLatin1String("body")) {
      t.BodyHtml = xml.readElementText();
    } else if (name == QLatin1String("footer")) {
      t.FooterHtml = xml.readElementText();
    } else if (name == QLatin1String("image")) {
      // The name is taken first because readElementText moves the reader past the start tag and
      // its attributes. A repeated name replaces the earlier image.
      const QString imageName = xml.attributes().value(QLatin1String("name")).toString();
      const QByteArray data = QByteArray::fromBase64(xml.readElementText().toLatin1());
      if (imageName.isEmpty()) return false;
      t.Images.insert(imageName, data);
    } else {
      xml.skipCurrentElement();
    }
  }
  // The loop ends the same way at the root's end tag and on broken XML; this check tells them
  // apart.
  if (xml.hasError()) return false;
  out = t;
  return true;
}

QByteArray TDocTemplate::Serialize() const {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(FormatMarker());
  xml.writeAttribute(QStringLiteral("version"), QString::number(Version()));
  xml.writeStartElement(QStringLiteral("page"));
  xml.writeAttribute(QStringLiteral("size"), Page.Size);
  xml.writeAttribute(QStringLiteral("width"), QString::number(Page.WidthMm));
  xml.writeAttribute(QStringLiteral("height"), QString::number(Page.HeightMm));
  xml.writeAttribute(QStringLiteral("orientation"),
                     Page.Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
  xml.writeAttribute(QStringLiteral("left"), QString::number(Page.LeftMm));
  xml.writeAttribute(QStringLiteral("top"), QString::number(Page.TopMm));
  xml.writeAttribute(QStringLiteral("right"), QString::number(Page.RightMm));
  xml.writeAttribute(QStringLiteral("bottom"), QString::number(Page.BottomMm));
  xml.writeEndElement();
  // The HTML goes out as escaped text, not as child elements, which readElementText in Parse would
  // refuse.
  xml.writeTextElement(QStringLiteral("header"), HeaderHtml);
  xml.writeTextElement(QStringLiteral("body"), BodyHtml);
  xml.writeTextElement(QStringLiteral("footer"), FooterHtml);
  for (auto it = Images.cbegin(); it != Images.cend(); ++it) {
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("name"), it.key());
    xml.writeCharacters(QString::fromLatin1(it.value().toBase64()));
    xml.writeEndElement();
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

TDocTemplate TDocTemplate::Blank() {
  TDocTemplate t;
  t.BodyHtml = QStringLiteral("<p></p>");
  return t;
}
