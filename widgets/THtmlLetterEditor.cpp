/*
 * Edits an HTML letter on a rich-text surface and converts it to and from windows-1251 bytes. The
 * constructor wires the tool bar to command methods that change the character or block format at
 * the cursor of Editor. Whether there are unsaved edits is held in the modified flag of its
 * document, which is passed on as ModifiedChanged. While a letter is laid out, its pictures are
 * asked for through loadResource, which answers with a placeholder for web addresses and starts a
 * fetch that later swaps in the real image. A new editor is read-only with its tool bar disabled,
 * so the owner must call SetEditable and SetToolbarEnabled before anyone can write.
 */
#include "THtmlLetterEditor.h"

#include <QKeyEvent>

#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTextCharFormat>
#include <cmath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Cp1251.h"
#include "Errors.h"
#include "TPrompter.h"
#include "TToolBar.h"

namespace {

// Must name the character set that Cp1251::EncodeHtml writes; if one changes without the other,
// readers decode the saved letter wrongly.
const QString kCharsetMeta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\" />");

QImage placeholder() {
  // Drawn once, on the first call; later calls share the same pixels, because copies of a QImage
  // are implicitly shared.
  static const QImage image = [] {
    QImage img(48, 36, QImage::Format_RGB32);
    img.fill(QColor(0xe0, 0xe0, 0xe0));
    QPainter p(&img);
    p.setPen(QColor(0x90, 0x90, 0x90));
    // With a one-pixel pen a rectangle of 47 by 35 covers 48 by 36 pixels, so the frame lies
    // exactly on the edge of the image.
    p.drawRect(0, 0, 47, 35);
    p.drawLine(0, 0, 47, 35);
    p.drawLine(0, 35, 47, 0);
    return img;
  }();
  return image;
}

}  // namespace

// Must answer at once, since the layout is waiting for a picture with a size. So a web address
// gets the placeholder while fetch works in the background, and other addresses are left to
// QTextEdit.
QVariant TLetterTextEdit::loadResource(int type, const QUrl& name) {
  if (type != QTextDocument::ImageResource) return QTextEdit::loadResource(type, name);
  const QString scheme = name.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    fetch(name);
    return placeholder();
  }
  const QVariant local = QTextEdit::loadResource(type, name);
  if (local.isValid() && !local.isNull()) return local;
  return placeholder();
}

void TLetterTextEdit::fetch(const QUrl& url) {
  // The layout may ask for one address repeatedly. An address under way is not requested twice,
  // and a failed one is not tried again while this widget lives.
  if (m_pending.contains(url) || m_failed.contains(url)) return;
  // Made for the first web picture, so a letter without any needs no network object. As a child of
  // the widget it is deleted with it.
  if (!m_network) m_network = new QNetworkAccessManager(this);
  m_pending.insert(url);
  QNetworkRequest request(url);
  request.setTransferTimeout(FetchTimeoutMs);
  QNetworkReply* reply = m_network->get(request);
  // With this as the context object, the handler is not called once the widget is gone.
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
    // The reply is still emitting finished here, so it may only be deleted later, from the event
    // loop.
    reply->deleteLater();
    m_pending.remove(url);
    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Three ways to fail: a network error, an HTTP status of 400 or more, or data that is no
    // image. A web page sent with status 200 passes the first two tests and is caught by
    // loadFromData. Without an HTTP status the attribute reads as 0 and the other tests decide.
    if (reply->error() != QNetworkReply::NoError || status >= 400 || !image.loadFromData(reply->readAll())) {
      m_failed.insert(url);  // the placeholder stays; the letter keeps the address
      return;
    }
    // The picture replaces the placeholder; the letter still names its address.
    document()->addResource(QTextDocument::ImageResource, url, image);
    // Storing the image does not lay the text out again. The whole document is marked dirty
    // because the placeholder's 48 by 36 space rarely fits the real picture and the address may
    // occur in several places.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
  });
}

// These names serve as item data of both colour boxes and are turned into a QColor as they are, so
// each must be a name that QColor knows.
const QStringList& THtmlLetterEditor::ColorNames() {
  static const QStringList names = {"black", "silver", "gray",   "white", "maroon", "red",  "purple", "fuchsia",
                                    "green", "lime",   "olive",  "yellow", "navy",  "blue", "teal",   "aqua"};
  return names;
}

// Paired with ColorNames by index alone: index 9 is "lime" there and "Салатовый" here. Adding or
// moving a colour must be done in both lists at the same place.
const QStringList& THtmlLetterEditor::ColorCaptions() {
  static const QStringList names = {"Чёрный",  "Серебристый", "Серый",    "Белый",  "Бордовый",    "Красный",
                                    "Фиолетовый", "Фуксия",   "Зелёный",  "Салатовый", "Оливковый", "Жёлтый",
                                    "Тёмно-синий", "Синий",   "Сине-зелёный", "Голубой"};
  return names;
}

// The bold shortcut is consumed only when a handler is set and the letter can be edited. Otherwise
// it goes to QTextEdit like any other key.
void TLetterTextEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Bold) && OnBold && !isReadOnly()) {
    OnBold();
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

namespace {

// Four lines of text aligned as a paragraph is: the glyph of an alignment command.
QIcon alignmentIcon(Qt::Alignment alignment) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1.5));
  const int widths[] = {14, 9, 14, 9};
  for (int i = 0; i < 4; ++i) {
    const int w = widths[i];
    const int x = alignment == Qt::AlignLeft ? 1 : alignment == Qt::AlignRight ? 15 - w : (16 - w) / 2;
    p.drawLine(x, 3 + i * 3, x + w, 3 + i * 3);
  }
  return QIcon(pixmap);
}

// Two links of a chain: the glyph of "Вставить ссылку".
QIcon linkIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  // The origin moves to the middle of the icon and the axes turn by 45 degrees, so both links can
  // be given as level rectangles. They span x from -7.5 to 1 and from -1 to 7.5, and the overlap
  // of 2 makes them look joined.
  p.translate(8, 8);
  p.rotate(-45);
  p.drawRoundedRect(QRectF(-7.5, -2.5, 8.5, 5), 2.5, 2.5);
  p.drawRoundedRect(QRectF(-1, -2.5, 8.5, 5), 2.5, 2.5);
  return QIcon(pixmap);
}

}  // namespace

// Sizes outside 1 to 7 are clamped, so the index stays inside the table: 3 gives 12, 0 gives 8 and
// 9 gives 36.
int THtmlLetterEditor::PointSize(int htmlSize) {
  static const int points[] = {8, 10, 12, 14, 18, 24, 36};
  return points[qBound(1, htmlSize, 7) - 1];
}

// Needs ToolBar to exist already. Joining m_formatting is what lets SetToolbarEnabled reach the
// button; one made in another way would stay enabled.
QToolButton* THtmlLetterEditor::button(const char* name, const QString& hint, const QString& text) {
  auto* b = new QToolButton(ToolBar);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setText(text);
  ToolBar->addWidget(b);
  m_formatting << b;
  return b;
}

THtmlLetterEditor::THtmlLetterEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HtmlLetterEditor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new TToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  layout->addWidget(ToolBar);

  fontName = new QFontComboBox(ToolBar);
  fontName->setObjectName(QStringLiteral("fontName"));
  fontName->setToolTip(QStringLiteral("Шрифт"));
  fontSize = new QComboBox(ToolBar);
  fontSize->setObjectName(QStringLiteral("fontSize"));
  fontSize->setToolTip(QStringLiteral("Размер шрифта"));
  for (int i = 1; i <= 7; ++i) fontSize->addItem(QString::number(PointSize(i)), PointSize(i));
  // Index 2 holds PointSize(3), which is 12. The items must stay in ascending order, because
  // showFontSize searches them that way.
  fontSize->setCurrentIndex(2);  // "12"
  const auto colours = [this](const char* name, const QString& hint, const QString& initial) {
    auto* c = new QComboBox(ToolBar);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    for (int i = 0; i < ColorNames().size(); ++i) {
      QPixmap swatch(12, 12);
      swatch.fill(QColor(ColorNames().at(i)));
      c->addItem(QIcon(swatch), ColorCaptions().at(i), ColorNames().at(i));
    }
    // The initial name must be one of ColorNames; for another, indexOf gives -1 and the box starts
    // with nothing chosen.
    c->setCurrentIndex(int(ColorNames().indexOf(initial)));
    return c;
  };
  fontColor = colours("fontColor", QStringLiteral("Цвет текста"), QStringLiteral("black"));
  backColor = colours("backColor", QStringLiteral("Цвет фона текста"), QStringLiteral("white"));
  for (QComboBox* c : {static_cast<QComboBox*>(fontName), fontSize, fontColor, backColor}) {
    ToolBar->addWidget(c);
    m_formatting << c;
    // The activated signal comes only from a choice of the user, not from setCurrentIndex. So when
    // showFontSize moves the size box after the cursor, the text is not formatted again.
    connect(c, &QComboBox::activated, this, [this] { ApplyFontSettings(); });
  }

  BtnBold = button("BtnBold", QStringLiteral("Жирный текст"), QStringLiteral("Ж"));
  BtnItalic = button("BtnItalic", QStringLiteral("Курсивный текст"), QStringLiteral("К"));
  BtnUnderline = button("BtnUnderline", QStringLiteral("Подчеркнутый текст"), QStringLiteral("Ч"));
  // Glyphs that not every font has are drawn: a font without them shows empty boxes.
  BtnLeftJustify = button("BtnLeftJustify", QStringLiteral("Выравнивание по левому краю"), {});
  BtnLeftJustify->setIcon(alignmentIcon(Qt::AlignLeft));
  BtnCenterJustify = button("BtnCenterJustify", QStringLiteral("Выравнивание по центру"), {});
  BtnCenterJustify->setIcon(alignmentIcon(Qt::AlignHCenter));
  BtnRightJustify = button("BtnRightJustify", QStringLiteral("Выравнивание по правому краю"), {});
  BtnRightJustify->setIcon(alignmentIcon(Qt::AlignRight));
  BtnMoveAllLeft = button("BtnMoveAllLeft", QStringLiteral("Отспут влево"), QStringLiteral("⇤"));
  BtnMoveAllRight = button("BtnMoveAllRight", QStringLiteral("Отспут вправо"), QStringLiteral("⇥"));
  BtnBullets = button("BtnBullets", QStringLiteral("Список"), QStringLiteral("•"));
  BtnInsertImage = button("BtnInsertImage", QStringLiteral("Вставить изображение"), QStringLiteral("▣"));
  BtnAttachFiles = button("BtnAttachFiles", QStringLiteral("Вставить ссылку"), {});
  BtnAttachFiles->setIcon(linkIcon());
  BtnAlignBottom = button("BtnAlignBottom", QStringLiteral("Разделительная линия"), QStringLiteral("―"));
  connect(BtnBold, &QToolButton::clicked, this, [this] { ToggleBold(); });
  connect(BtnItalic, &QToolButton::clicked, this, [this] { ToggleItalic(); });
  connect(BtnUnderline, &QToolButton::clicked, this, [this] { ToggleUnderline(); });
  connect(BtnLeftJustify, &QToolButton::clicked, this, [this] { Align(Qt::AlignLeft); });
  connect(BtnCenterJustify, &QToolButton::clicked, this, [this] { Align(Qt::AlignHCenter); });
  connect(BtnRightJustify, &QToolButton::clicked, this, [this] { Align(Qt::AlignRight); });
  connect(BtnMoveAllLeft, &QToolButton::clicked, this, [this] { ShiftLeftMargin(-kMarginStep); });
  connect(BtnMoveAllRight, &QToolButton::clicked, this, [this] { ShiftLeftMargin(kMarginStep); });
  connect(BtnBullets, &QToolButton::clicked, this, [this] { ToggleBullets(); });
  connect(BtnInsertImage, &QToolButton::clicked, this, [this] { insertImageAsked(); });
  connect(BtnAttachFiles, &QToolButton::clicked, this, [this] { insertLinkAsked(); });
  connect(BtnAlignBottom, &QToolButton::clicked, this, [this] { InsertRule(); });

  Editor = new TLetterTextEdit(this);
  Editor->setObjectName(QStringLiteral("Editor"));
  Editor->setAcceptRichText(true);
  // The shortcut does not pass through the button, so the button's state is checked here;
  // otherwise the key would still work with the tool bar disabled.
  Editor->OnBold = [this] {
    if (BtnBold->isEnabled()) ToggleBold();
  };
  layout->addWidget(Editor, 1);
  connect(Editor->document(), &QTextDocument::modificationChanged, this, &THtmlLetterEditor::ModifiedChanged);
  // The size box reads the size of the text at the cursor.
  connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& f) { showFontSize(f); });
  // Both start locked, and the two switches are independent: SetEditable does not touch the tool
  // bar, nor SetToolbarEnabled the text.
  SetEditable(false);
  SetToolbarEnabled(false);
}

void THtmlLetterEditor::SetToolbarEnabled(bool enabled) {
  for (QWidget* w : std::as_const(m_formatting)) w->setEnabled(enabled);
}

// One button answers for all, since SetToolbarEnabled sets them together. It also reads as
// disabled while a parent widget is disabled.
bool THtmlLetterEditor::ToolbarEnabled() const { return BtnBold->isEnabled(); }

void THtmlLetterEditor::SetEditable(bool editable) { Editor->setReadOnly(!editable); }

bool THtmlLetterEditor::Editable() const { return !Editor->isReadOnly(); }

// Replaces the whole letter and leaves the read-only state as it was; the caller decides on that.
void THtmlLetterEditor::LoadBytes(const QByteArray& bytes) {
  if (bytes.isEmpty()) Editor->clear();
  else Editor->setHtml(Cp1251::DecodeHtml(bytes));
  // Without this, Undo could reach back past the load. The flag is cleared last, after the changes
  // that loading itself makes.
  Editor->document()->clearUndoRedoStacks();
  SetModified(false);
}

// The text comes from Qt, whose HTML may declare UTF-8, while the bytes go out in windows-1251.
// The declaration therefore has to be swapped before encoding. The modified flag is left alone, as
// the bytes may not have been stored yet.
QByteArray THtmlLetterEditor::SaveBytes() const {
  QString html = Editor->document()->toHtml();
  // The letter names its own character set, the one it is written in.
  static const QRegularExpression utf8Meta(QStringLiteral("<meta\\s+charset=\"utf-8\"\\s*/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
  if (html.contains(utf8Meta)) {
    html.replace(utf8Meta, kCharsetMeta);
  } else {
    const qsizetype head = html.indexOf(QStringLiteral("<head>"));
    // The 6 is the length of "<head>", so the declaration becomes the first thing inside the head,
    // ahead of any text to be decoded.
    if (head >= 0) html.insert(head + 6, kCharsetMeta);
    else html.prepend(QStringLiteral("<html><head>") + kCharsetMeta + QStringLiteral("</head>"));
  }
  return Cp1251::EncodeHtml(html);
}

// A file that cannot be opened throws before the editor is touched, so the letter on screen
// survives.
void THtmlLetterEditor::LoadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw TFileError(QStringLiteral("Не удалось прочитать файл ") + path);
  LoadBytes(file.readAll());
}

void THtmlLetterEditor::SaveFile(const QString& path) {
  const QByteArray bytes = SaveBytes();
  // QSaveFile writes to a temporary file and puts it in place of the old one only on commit. If
  // opening, writing or committing fails, the old file stays, and the throw skips SetModified, so
  // the edits still count as unsaved.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
  SetModified(false);
}

bool THtmlLetterEditor::IsModified() const { return Editor->document()->isModified(); }

void THtmlLetterEditor::SetModified(bool modified) { Editor->document()->setModified(modified); }

// In "<body>Hi</body>" the tag closes at index 5, so the result starts at 6 and runs to "</body>"
// at 8, giving "Hi". The closing bracket is searched for because the tag can carry attributes.
// Without a body tag the whole HTML is returned, and without the end tag everything after the
// opening one.
QString THtmlLetterEditor::BodyHtml() const {
  const QString html = Editor->document()->toHtml();
  const qsizetype open = html.indexOf(QStringLiteral("<body"));
  if (open < 0) return html;
  const qsizetype start = html.indexOf(QLatin1Char('>'), open) + 1;
  const qsizetype end = html.lastIndexOf(QStringLiteral("</body>"));
  return html.mid(start, (end < start ? html.size() : end) - start);
}

// An image takes up one character in the document, so only a selection of length 1 can be one.
bool THtmlLetterEditor::ImageSelected() const {
  const QTextCursor c = Editor->textCursor();
  if (qAbs(c.selectionEnd() - c.selectionStart()) != 1) return false;
  QTextCursor probe(Editor->document());
  // charFormat describes the character before a cursor, so the probe stands at the end of the
  // selection: for an image selected from 5 to 6 it looks from 6. The user's own cursor will not
  // do, since it stands at the start after selecting backwards.
  probe.setPosition(c.selectionEnd());
  return probe.charFormat().isImageFormat();
}

// Choosing in any one box applies the values of all four. The format is merged, so properties not
// set here, such as bold or a link, are kept.
void THtmlLetterEditor::ApplyFontSettings() {
  if (ImageSelected()) {
    TPrompter::Instance().Info(kNotSupportedText);
    return;
  }
  QTextCharFormat f;
  f.setFontFamilies(QStringList{fontName->currentText()});
  f.setFontPointSize(fontSize->currentData().toDouble());
  f.setForeground(QColor(fontColor->currentData().toString()));
  f.setBackground(QColor(backColor->currentData().toString()));
  Editor->mergeCurrentCharFormat(f);
}

void THtmlLetterEditor::showFontSize(const QTextCharFormat& format) {
  // A size the list lacks joins it in its place.
  double size = format.fontPointSize();
  // Text without a size of its own reports 0 and is shown with the document's default. If that
  // font is measured in pixels, its point size is -1 and the box stays as it was.
  if (size <= 0) size = Editor->document()->defaultFont().pointSizeF();
  if (size <= 0) return;
  // Rounded to half points, so 11.3 becomes 11.5. Halves are exact in a double, which makes the
  // comparison with != below reliable.
  size = std::round(size * 2) / 2;
  int at = 0;
  while (at < fontSize->count() && fontSize->itemData(at).toDouble() < size) ++at;
  // Here at is the first item not smaller than the size. For 11 in 8, 10, 12 it is 2, so 11 goes
  // in before 12; a size above all the others is appended. The order stays ascending and a size is
  // not listed twice.
  if (at == fontSize->count() || fontSize->itemData(at).toDouble() != size)
    fontSize->insertItem(at, QString::number(size), size);
  fontSize->setCurrentIndex(at);
}

void THtmlLetterEditor::ToggleBold() {
  QTextCharFormat f;
  // The editor's current weight decides for the whole selection, so mixed text becomes uniform
  // instead of each part being flipped.
  f.setFontWeight(Editor->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
  Editor->mergeCurrentCharFormat(f);
}

void THtmlLetterEditor::ToggleItalic() {
  QTextCharFormat f;
  f.setFontItalic(!Editor->fontItalic());
  Editor->mergeCurrentCharFormat(f);
}

void THtmlLetterEditor::ToggleUnderline() {
  QTextCharFormat f;
  f.setFontUnderline(!Editor->fontUnderline());
  Editor->mergeCurrentCharFormat(f);
}

// Without AlignAbsolute Qt swaps left and right in right-to-left paragraphs, and the button would
// do the opposite of its picture.
void THtmlLetterEditor::Align(Qt::Alignment alignment) { Editor->setAlignment(alignment | Qt::AlignAbsolute); }

// Works on each paragraph the selection touches, even in part; without a selection, that is the
// one at the cursor. The edit block makes the change a single undo step.
void THtmlLetterEditor::ShiftLeftMargin(int pixels) {
  QTextCursor c = Editor->textCursor();
  QTextCursor walk(Editor->document());
  walk.setPosition(c.selectionStart());
  const int last = Editor->document()->findBlock(c.selectionEnd()).blockNumber();
  c.beginEditBlock();
  for (QTextBlock b = walk.block(); b.isValid() && b.blockNumber() <= last; b = b.next()) {
    QTextCursor bc(b);
    QTextBlockFormat f = b.blockFormat();
    // The margin stops at 0: from 25, a step of -40 gives 0, not -15. The format is a changed copy
    // of the block's own, because setBlockFormat replaces everything, alignment included.
    f.setLeftMargin(qMax(0.0, f.leftMargin() + pixels));
    bc.setBlockFormat(f);
  }
  c.endEditBlock();
}

void THtmlLetterEditor::ToggleBullets() {
  QTextCursor c = Editor->textCursor();
  c.beginEditBlock();
  // The list at the cursor decides the direction: if there is one, its selected items become
  // plain, otherwise a new list is made.
  if (QTextList* list = c.currentList()) {
    // Back to plain paragraphs: every selected block leaves the list.
    const int first = Editor->document()->findBlock(c.selectionStart()).blockNumber();
    const int last = Editor->document()->findBlock(c.selectionEnd()).blockNumber();
    for (QTextBlock b = Editor->document()->findBlockByNumber(first); b.isValid() && b.blockNumber() <= last;
         b = b.next()) {
      // Selected paragraphs that are plain or belong to another list are left alone.
      if (b.textList() != list) continue;
      list->remove(b);
      QTextCursor bc(b);
      // Must be read after remove, when the format no longer refers to the list. Qt moves the
      // list's indent into the paragraph on removal, so it is set to 0 below or the text would
      // stay shifted.
      QTextBlockFormat f = b.blockFormat();
      f.setIndent(0);
      bc.setBlockFormat(f);
    }
  } else {
    c.createList(QTextListFormat::ListDisc);
  }
  c.endEditBlock();
}

// Only the address goes into the document; the pixels are asked for through loadResource when it
// is laid out. An empty address does nothing, which is what a cancelled dialog relies on.
void THtmlLetterEditor::InsertImage(const QString& address) {
  if (address.isEmpty()) return;
  QTextImageFormat f;
  f.setName(address);
  Editor->textCursor().insertImage(f);
}

void THtmlLetterEditor::InsertLink(const QString& address) {
  if (address.isEmpty()) return;
  if (ImageSelected()) {
    TPrompter::Instance().Info(kNotSupportedText);
    return;
  }
  QTextCursor c = Editor->textCursor();
  QTextCharFormat f;
  f.setAnchor(true);
  f.setAnchorHref(address);
  f.setFontUnderline(true);
  f.setForeground(QColor(QStringLiteral("blue")));
  // Selected text is kept and becomes the link; with nothing selected, the address itself is
  // inserted as the link's text.
  if (c.hasSelection()) c.mergeCharFormat(f);
  else c.insertText(address, f);
}

void THtmlLetterEditor::InsertRule() { Editor->textCursor().insertHtml(QStringLiteral("<hr />")); }

void THtmlLetterEditor::insertImageAsked() {
  TfmInsertImage dialog(this);
  // The result is not needed: ImageUrl is filled only by InsertClick, so any other way out leaves
  // it empty and InsertImage does nothing.
  dialog.exec();
  InsertImage(dialog.ImageUrl);
}

void THtmlLetterEditor::insertLinkAsked() {
  // InsertLink makes the same check, but asking here first spares the user typing an address that
  // would be refused.
  if (ImageSelected()) {
    TPrompter::Instance().Info(kNotSupportedText);
    return;
  }
  QString address;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Гиперссылка"), QStringLiteral("Адрес ссылки:"), address)) return;
  InsertLink(address);
}

// ---- TfmInsertImage -----------------------------------------------------------

TfmInsertImage::TfmInsertImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmInsertImage"));
  setWindowTitle(QStringLiteral("Вставка картинки"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Адрес ссылки на изображение:"), this));
  urlEdit = new QPlainTextEdit(this);
  urlEdit->setObjectName(QStringLiteral("urlEdit"));
  layout->addWidget(urlEdit);
  auto* row = new QHBoxLayout;
  auto* insert = new QPushButton(QStringLiteral("Вставить"), this);
  insert->setObjectName(QStringLiteral("btnInsert"));
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  row->addStretch();
  row->addWidget(insert);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(insert, &QPushButton::clicked, this, [this] { InsertClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
}

// Clearing both here gives a reused dialog an empty box, and makes sure that closing it with Esc
// cannot hand back the address of an earlier run.
int TfmInsertImage::exec() {
  urlEdit->clear();
  ImageUrl.clear();
  return QDialog::exec();
}

void TfmInsertImage::InsertClick() {
  if (urlEdit->toPlainText().isEmpty()) {
    TPrompter::Instance().Info(QStringLiteral("Не указана ссылка на изображение!"));
    return;
  }
  // Stored before accept, which ends exec and lets the caller read it.
  ImageUrl = urlEdit->toPlainText();
  accept();
}

void TfmInsertImage::CancelClick() {
  urlEdit->clear();
  ImageUrl.clear();
  reject();
}
