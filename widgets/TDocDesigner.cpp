/*
 * Edits a document template as three rich-text parts and writes it back to its file. The editors
 * hold the live text, while m_template holds the page setup and the images; Current() joins the
 * two, and both saving and the preview start from its result. The constructor builds the editors
 * before load() fills them. Unsaved work is tracked by the editors' modified flags and by
 * m_pageChanged, which Save() clears and reject() consults before closing.
 */
#include "TDocDesigner.h"

#include <QRegularExpression>

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QMimeData>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

#include "THtmlLetterEditor.h"
#include "TPrompter.h"
#include "TReportPreview.h"

namespace {
// Holds the placeholder text of a field item, apart from the caption shown in the tree. Items of
// whole data sets carry nothing under this role.
constexpr int kPlaceholderRole = Qt::UserRole + 1;
}

TFieldTree::TFieldTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("FieldTree"));
  setHeaderLabel(QStringLiteral("Поля"));
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
}

// Replaces the whole tree: one top item per data set, with its visible names below it. The
// placeholder is made here, once, from the set name and the field name.
void TFieldTree::SetDatasets(const QVector<TReportDataset>& sets) {
  clear();
  for (const auto& set : sets) {
    auto* top = new QTreeWidgetItem(this, {set.Name});
    for (const QString& name : set.VisibleNames()) {
      auto* item = new QTreeWidgetItem(top, {name});
      item->setData(0, kPlaceholderRole, TPlaceholder::Make(set.Name, name));
    }
  }
}

// Gives an empty string for a null item and for a data set item; callers take that as nothing to
// insert.
QString TFieldTree::PlaceholderOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kPlaceholderRole).toString() : QString();
}

// Drags plain text, so a drop puts in the same placeholder text as a double click. Several fields
// are joined with spaces, and data set items are left out.
QMimeData* TFieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  auto* data = new QMimeData;
  QStringList texts;
  for (auto* item : items)
    if (!PlaceholderOf(item).isEmpty()) texts << PlaceholderOf(item);
  data->setText(texts.join(QLatin1Char(' ')));
  return data;
}

TDocDesigner::TDocDesigner(const QString& file, const QVector<TReportDataset>& sets, QWidget* parent)
    : QDialog(parent), m_file(file) {
  setObjectName(QStringLiteral("DocDesigner"));
  setWindowTitle(QStringLiteral("Дизайнер шаблона"));
  // The engine gets the same data sets as the tree, so the preview can fill the placeholders
  // offered there.
  for (const auto& set : sets) m_engine.AddDataset(set);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("designerToolBar"));
  layout->addWidget(bar);
  bar->addAction(QStringLiteral("Сохранить"), this, [this] { Save(); })->setObjectName("actSave");
  bar->addSeparator();
  actTable = bar->addAction(QStringLiteral("Таблица"), this, [this] { InsertTableAsked(); });
  actTable->setObjectName(QStringLiteral("actTable"));
  bar->addAction(QStringLiteral("Добавить строку"), this, &TDocDesigner::InsertRow);
  bar->addAction(QStringLiteral("Добавить столбец"), this, &TDocDesigner::InsertColumn);
  bar->addAction(QStringLiteral("Удалить строку"), this, &TDocDesigner::RemoveRow);
  bar->addAction(QStringLiteral("Картинка из файла"), this, [this] { InsertImageFile(); });
  bar->addAction(QStringLiteral("Параметры страницы"), this, &TDocDesigner::EditPageSetup);
  bar->addSeparator();
  bar->addAction(QStringLiteral("Предварительный просмотр"), this, &TDocDesigner::ShowPreview);
  bar->addAction(QStringLiteral("Закрыть"), this, &QDialog::reject);

  auto* splitter = new QSplitter(this);
  layout->addWidget(splitter, 1);
  FieldTree = new TFieldTree(splitter);
  FieldTree->SetDatasets(sets);
  FieldTree->expandAll();
  Tabs = new QTabWidget(splitter);
  // The order header, body, footer is shared by the tabs, Parts and the html arrays in load() and
  // Current(). Change it in all of them together.
  const QString captions[3] = {QStringLiteral("Верхний колонтитул"), QStringLiteral("Документ"),
                               QStringLiteral("Нижний колонтитул")};
  for (int i = 0; i < 3; ++i) {
    Parts[i] = new THtmlLetterEditor(Tabs);
    Parts[i]->SetEditable(true);
    Parts[i]->SetToolbarEnabled(true);
    Parts[i]->Editor->setAcceptRichText(true);
    Tabs->addTab(Parts[i], captions[i]);
  }
  Tabs->setCurrentIndex(1);
  splitter->setStretchFactor(1, 1);
  connect(FieldTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const QString text = TFieldTree::PlaceholderOf(item);
    if (!text.isEmpty()) InsertField(text);
  });

  QFile f(file);
  // The blank template stands in when the file cannot be opened, for instance because it does not
  // exist yet.
  TDocTemplate t = TDocTemplate::Blank();
  if (f.open(QIODevice::ReadOnly)) TDocTemplate::Parse(f.readAll(), t);
  load(t);
  resize(1000, 700);
}

// Registers each image with all three documents under the name that the HTML refers to, since each
// editor has its own document. The modified flags are reset last, so that loading does not count
// as an edit.
void TDocDesigner::load(const TDocTemplate& t) {
  m_template = t;
  const QString html[3] = {t.HeaderHtml, t.BodyHtml, t.FooterHtml};
  for (int i = 0; i < 3; ++i) {
    QTextDocument* doc = Parts[i]->Editor->document();
    for (auto it = t.Images.cbegin(); it != t.Images.cend(); ++it)
      doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), QImage::fromData(it.value()));
    Parts[i]->Editor->setHtml(html[i]);
    Parts[i]->SetModified(false);
  }
}

// The tab index serves as the index into Parts because the tabs were added in that order.
QTextEdit* TDocDesigner::currentEditor() const { return Parts[Tabs->currentIndex()]->Editor; }

// Works on a copy: the texts come from the editors, the page and images from m_template. An empty
// document is stored as an empty string, because toHtml() would return a full HTML skeleton even
// for no text.
TDocTemplate TDocDesigner::Current() const {
  TDocTemplate t = m_template;
  QString* html[3] = {&t.HeaderHtml, &t.BodyHtml, &t.FooterHtml};
  for (int i = 0; i < 3; ++i)
    *html[i] = Parts[i]->Editor->document()->isEmpty() ? QString() : Parts[i]->Editor->toHtml();
  // Only the images the text still shows are kept.
  QMap<QString, QByteArray> used;
  // The quotes make the name match a whole attribute value, as in src="image1.png", and not the
  // tail of a longer name. m_template keeps the dropped images, so an undo that brings a picture
  // back still finds its bytes.
  for (auto it = t.Images.cbegin(); it != t.Images.cend(); ++it)
    for (int i = 0; i < 3; ++i)
      if (html[i]->contains(QStringLiteral("\"") + it.key() + QStringLiteral("\""))) used.insert(it.key(), it.value());
  t.Images = used;
  return t;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed write
// leaves the old template intact. The modified flags are cleared only after that, and false tells
// reject() to keep the dialog open.
bool TDocDesigner::Save() {
  const QByteArray bytes = Current().Serialize();
  QSaveFile file(m_file);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось записать файл ") + m_file);
    return false;
  }
  for (auto* part : Parts) part->SetModified(false);
  m_pageChanged = false;
  return true;
}

bool TDocDesigner::IsModified() const {
  if (m_pageChanged) return true;
  for (auto* part : Parts)
    if (part->IsModified()) return true;
  return false;
}

// Escape and the window's close button come here as well as the toolbar action. Answer 1 saves and
// closes only if the save worked, -1 closes without saving, and any other answer keeps the dialog
// open.
void TDocDesigner::reject() {
  if (IsModified()) {
    switch (TPrompter::Instance().AskYesNoCancel(QStringLiteral("Сохранить изменения?"))) {
      case 1:
        if (!Save()) return;
        break;
      case -1:
        break;
      default:
        return;
    }
  }
  QDialog::reject();
}

void TDocDesigner::InsertField(const QString& placeholder) {
  currentEditor()->textCursor().insertText(placeholder);
  // A double click in the tree has moved the focus there; this returns it to the text so that
  // typing can go on.
  currentEditor()->setFocus();
}

// Takes a Latin or Cyrillic x, the multiplication sign or an asterisk between the numbers: "2x3"
// means 2 rows and 3 columns. The limits are 100 rows and 30 columns. The outputs are also written
// when the range check fails ("0x5" sets 0 and 5 and returns false), so use them only after true.
bool TDocDesigner::ParseTableSize(const QString& text, int& rows, int& columns) {
  static const QRegularExpression size(QStringLiteral("^\\s*(\\d{1,3})\\s*[xXхХ×*]\\s*(\\d{1,3})\\s*$"));
  const QRegularExpressionMatch m = size.match(text);
  if (!m.hasMatch()) return false;
  rows = m.captured(1).toInt();
  columns = m.captured(2).toInt();
  return rows >= 1 && columns >= 1 && rows <= 100 && columns <= 30;
}

// Cancelling the question or giving a size that does not parse leaves the document as it was.
void TDocDesigner::InsertTableAsked() {
  QString size = QStringLiteral("2x3");
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Таблица"), QStringLiteral("Строк x столбцов"), size)) return;
  int rows = 0, columns = 0;
  if (!ParseTableSize(size, rows, columns)) {
    TPrompter::Instance().Warning(QStringLiteral("Укажите размер таблицы в виде 2x3"));
    return;
  }
  InsertTable(rows, columns);
}

void TDocDesigner::InsertTable(int rows, int columns) {
  QTextTableFormat format;
  format.setBorder(1);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setCellPadding(2);
  format.setCellSpacing(0);
  // The width is a percentage, so the table follows the width of the text area.
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  QTextEdit* editor = currentEditor();
  QTextCursor c = editor->textCursor();
  QTextTable* table = c.insertTable(rows, columns, format);
  // The typing goes on in the table.
  editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  editor->setFocus();
}

// Adds the row below the one with the cursor: from row 0 of two, the new row gets index 1 and the
// old row 1 moves to 2. Outside a table currentTable() is null and nothing happens; the column and
// removal commands work the same way.
void TDocDesigner::InsertRow() {
  QTextCursor c = currentEditor()->textCursor();
  if (QTextTable* t = c.currentTable()) t->insertRows(t->cellAt(c).row() + 1, 1);
}

void TDocDesigner::InsertColumn() {
  QTextCursor c = currentEditor()->textCursor();
  if (QTextTable* t = c.currentTable()) t->insertColumns(t->cellAt(c).column() + 1, 1);
}

void TDocDesigner::RemoveRow() {
  QTextCursor c = currentEditor()->textCursor();
  if (QTextTable* t = c.currentTable()) t->removeRows(t->cellAt(c).row(), 1);
}

// A given path skips the file dialog; an empty one asks the user. False means cancelled or
// unreadable, and the template is then unchanged.
bool TDocDesigner::InsertImageFile(const QString& given) {
  const QString path = given.isEmpty() ? TPrompter::Instance().OpenFileName(
                                             QStringLiteral("Картинка"), QString(),
                                             QStringLiteral("Изображения (*.png *.jpg *.jpeg *.bmp *.gif)"))
                                       : given;
  if (path.isEmpty()) return false;
  QImage image(path);
  if (image.isNull()) {
    TPrompter::Instance().Warning(QStringLiteral("Не удалось прочитать картинку ") + path);
    return false;
  }
  // Whatever the source format, the template stores PNG bytes, which matches the .png names given
  // below.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Takes the first free number: with image1.png and image2.png present, the new one is
  // image3.png. Reusing a name would replace the bytes of a picture already in the text.
  int n = 1;
  while (m_template.Images.contains(QStringLiteral("image%1.png").arg(n))) ++n;
  const QString name = QStringLiteral("image%1.png").arg(n);
  m_template.Images.insert(name, png);
  // All three documents get the image, so that it also shows when the user moves it to another
  // part.
  for (auto* part : Parts) part->Editor->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(image.width());
  format.setHeight(image.height());
  currentEditor()->textCursor().insertImage(format);
  return true;
}

void TDocDesigner::EditPageSetup() {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Параметры страницы"));
  auto* form = new QFormLayout(&dialog);
  auto* size = new QComboBox(&dialog);
  size->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Letter"), QStringLiteral("Custom")});
  size->setCurrentText(m_template.Page.Size);
  // The range must be set before the value: a new spin box stops at 99.99, and a width of 210
  // would be cut to that.
  auto spin = [&](double value, double lo, double hi) {
    auto* s = new QDoubleSpinBox(&dialog);
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setValue(value);
    return s;
  };
  auto* width = spin(m_template.Page.WidthMm, 20, 2000);
  auto* height = spin(m_template.Page.HeightMm, 20, 2000);
  auto* orientation = new QComboBox(&dialog);
  orientation->addItems({QStringLiteral("Книжная"), QStringLiteral("Альбомная")});
  orientation->setCurrentIndex(m_template.Page.Landscape ? 1 : 0);
  auto* left = spin(m_template.Page.LeftMm, 0, 100);
  auto* top = spin(m_template.Page.TopMm, 0, 100);
  auto* right = spin(m_template.Page.RightMm, 0, 100);
  auto* bottom = spin(m_template.Page.BottomMm, 0, 100);
  form->addRow(QStringLiteral("Размер"), size);
  form->addRow(QStringLiteral("Ширина, мм"), width);
  form->addRow(QStringLiteral("Высота, мм"), height);
  form->addRow(QStringLiteral("Ориентация"), orientation);
  form->addRow(QStringLiteral("Поле слева, мм"), left);
  form->addRow(QStringLiteral("Поле сверху, мм"), top);
  form->addRow(QStringLiteral("Поле справа, мм"), right);
  form->addRow(QStringLiteral("Поле снизу, мм"), bottom);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Up to here only the dialog's own controls have changed, so Cancel leaves the template alone.
  if (dialog.exec() != QDialog::Accepted) return;
  TPageSetup page;
  page.SetNamedSize(size->currentText());
  // The width and height fields count only for "Custom"; for a named size, what was typed in them
  // is ignored.
  if (page.Size == QLatin1String("Custom")) {
    page.WidthMm = width->value();
    page.HeightMm = height->value();
  }
  page.Landscape = orientation->currentIndex() == 1;
  page.LeftMm = left->value();
  page.TopMm = top->value();
  page.RightMm = right->value();
  page.BottomMm = bottom->value();
  m_template.Page = page;
  // The page setup lives outside the editors, so their modified flags cannot show this change. OK
  // sets the flag even when no value differs.
  m_pageChanged = true;
}

// Previews the texts as they stand in the editors, saved or not. The engine must be prepared
// before the preview gets its pointer, and exec() blocks, so the engine outlives the preview.
void TDocDesigner::ShowPreview() {
  m_engine.Prepare(Current());
  TReportPreview preview(&m_engine, this);
  preview.exec();
}
