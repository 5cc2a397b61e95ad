#pragma once
#include <QByteArray>
#include <QMap>
#include <QSizeF>
#include <QString>

// Page settings of a document template. Sizes and margins in millimetres.
struct TPageSetup {
  QString Size = QStringLiteral("A4");  // "A4", "A5", "Letter" or "Custom"
  double WidthMm = 210;                 // of the portrait sheet
  double HeightMm = 297;
  bool Landscape = false;
  double LeftMm = 15, TopMm = 12, RightMm = 12, BottomMm = 12;

  // The sheet as printed (landscape swaps the sides).
  QSizeF SheetMm() const;
  // Sets Size and the portrait sides from a name; false for an unknown name.
  bool SetNamedSize(const QString& name);
};

// A document template of ours: a small UTF-8 XML document with a format
// marker and a version, holding the page settings, the header, the body and
// the footer as rich-text HTML and the embedded PNG images (by name, as the
// HTML's <img src> refers to them). It never holds code of any kind.
class TDocTemplate {
public:
  TPageSetup Page;
  QString HeaderHtml;
  QString BodyHtml;
  QString FooterHtml;
  QMap<QString, QByteArray> Images;  // name -> PNG bytes

  // False for bytes that are not such a document (empty, damaged, another
  // format); out is left as a blank template then.
  static bool Parse(const QByteArray& bytes, TDocTemplate& out);
  QByteArray Serialize() const;

  // The blank A4 portrait template.
  static TDocTemplate Blank();

  static QString FormatMarker() { return QStringLiteral("orvanta-doc-template"); }
  static int Version() { return 1; }
};
