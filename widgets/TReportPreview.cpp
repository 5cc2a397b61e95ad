/*
 * Shows a prepared report in a print preview with a toolbar for printing, export, zoom, paging and
 * search, and wraps it in a dialog. SetEngine() stores the engine and calls refresh(), which
 * copies the sheet size to m_printer and asks the preview to redraw; the preview answers with
 * paintRequested, and paint() lets the engine render. Printing uses the same paint() on a printer
 * of its own. Exports ask for a path with askFile() and pass it to ExportTo(), which reports
 * failures.
 */
#include "TReportPreview.h"

#include <QFileInfo>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Errors.h"
#include "TPrompter.h"
#include "TReportEngine.h"

TReportPreviewWidget::TReportPreviewWidget(QWidget* parent, bool thumbnails)
    : QWidget(parent), Thumbnails(nullptr), m_printer(new QPrinter(QPrinter::HighResolution)) {
  m_printer->setFullPage(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("previewToolBar"));
  layout->addWidget(ToolBar);
  auto* row = new QHBoxLayout;
  layout->addLayout(row, 1);
  if (thumbnails) {
    Thumbnails = new QListWidget(this);
    Thumbnails->setObjectName(QStringLiteral("Thumbnails"));
    Thumbnails->setViewMode(QListView::IconMode);
    Thumbnails->setFlow(QListView::TopToBottom);
    Thumbnails->setIconSize(QSize(90, 128));
    Thumbnails->setFixedWidth(130);
    Thumbnails->setMovement(QListView::Static);
    row->addWidget(Thumbnails);
    connect(Thumbnails, &QListWidget::currentRowChanged, this, [this](int r) {
      // Rows count from 0 and preview pages from 1. Row -1 means no selection, as when refresh()
      // clears the list.
      if (r >= 0) Preview->setCurrentPage(r + 1);
    });
  }
  Preview = new QPrintPreviewWidget(m_printer, this);
  Preview->setObjectName(QStringLiteral("Preview"));
  row->addWidget(Preview, 1);
  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setWordWrap(true);
  layout->addWidget(StatusLine);
  connect(Preview, &QPrintPreviewWidget::paintRequested, this, &TReportPreviewWidget::paint);

  ToolBar->addAction(QStringLiteral("Печать"), this, &TReportPreviewWidget::PrintReport)->setObjectName("actPrint");
  ToolBar->addAction(QStringLiteral("Параметры страницы"), this, &TReportPreviewWidget::PageSetup);
  auto* exportButton = new QToolButton(this);
  exportButton->setText(QStringLiteral("Экспорт"));
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(exportButton);
  menu->addAction(QStringLiteral("PDF"), this, &TReportPreviewWidget::ExportPdf);
  menu->addAction(QStringLiteral("MS Word"), this, &TReportPreviewWidget::ExportWord);
  menu->addAction(QStringLiteral("MS Excel"), this, &TReportPreviewWidget::ExportExcel);
  menu->addAction(QStringLiteral("Картинка"), this, &TReportPreviewWidget::ExportPicture);
  exportButton->setMenu(menu);
  ToolBar->addWidget(exportButton);
  ToolBar->addSeparator();
  // A lambda, because connecting zoomIn() directly would pass the action's checked flag as its
  // zoom factor.
  ToolBar->addAction(QStringLiteral("Крупнее"), Preview, [this] { Preview->zoomIn(); });
  ToolBar->addAction(QStringLiteral("Мельче"), Preview, [this] { Preview->zoomOut(); });
  ToolBar->addAction(QStringLiteral("По ширине"), Preview, &QPrintPreviewWidget::fitToWidth);
  ToolBar->addAction(QStringLiteral("Страница целиком"), Preview, &QPrintPreviewWidget::fitInView);
  ToolBar->addSeparator();
  ToolBar->addAction(QStringLiteral("Первая"), Preview, [this] { Preview->setCurrentPage(1); });
  ToolBar->addAction(QStringLiteral("Предыдущая"), Preview,
                     [this] { Preview->setCurrentPage(std::max(1, Preview->currentPage() - 1)); });
  ToolBar->addAction(QStringLiteral("Следующая"), Preview,
                     [this] { Preview->setCurrentPage(Preview->currentPage() + 1); });
  ToolBar->addAction(QStringLiteral("Последняя"), Preview, [this] { Preview->setCurrentPage(Preview->pageCount()); });
  ToolBar->addSeparator();
  ToolBar->addAction(QStringLiteral("Найти"), this, &TReportPreviewWidget::Find);
}

// QPrinter is not a QObject, so no parent deletes it, and the preview widget does not own the
// printer it is given.
TReportPreviewWidget::~TReportPreviewWidget() { delete m_printer; }

// The engine is not owned here. Later paints, exports and searches use it, so it must outlive its
// use by this widget.
void TReportPreviewWidget::SetEngine(const TReportEngine* engine) {
  m_engine = engine;
  refresh();
}

void TReportPreviewWidget::refresh() {
  if (m_engine && m_engine->Prepared()) {
    const QSizeF sheet = m_engine->PageSizeMm();
    m_printer->setPageSize(QPageSize(sheet, QPageSize::Millimeter));
    // Portrait keeps width and height as the engine gives them; Landscape would swap them. A sheet
    // of 297 by 210 mm thus stays 297 mm wide.
    m_printer->setPageOrientation(QPageLayout::Portrait);
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
  }
  // Must follow the page settings above, since the redraw lays its pages out by them.
  Preview->updatePreview();
  if (Thumbnails) {
    Thumbnails->clear();
    const int pages = m_engine ? m_engine->PageCount() : 0;
    for (int p = 0; p < pages; ++p)
      Thumbnails->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(m_engine->PageImage(p, 18))),
                                              QString::number(p + 1)));
  }
  const QStringList unknown = m_engine ? m_engine->UnknownNames() : QStringList();
  // An empty text also clears the message left by an earlier report.
  StatusLine->setText(unknown.isEmpty() ? QString()
                                        : QStringLiteral("Нет таких полей: ") + unknown.join(QStringLiteral(", ")));
}

void TReportPreviewWidget::paint(QPrinter* printer) {
  // Also reached from PrintReport(), so without an engine or pages nothing is painted there
  // either.
  if (!m_engine || !m_engine->Prepared() || m_engine->PageCount() == 0) return;
  QPainter painter(printer);
  m_engine->Render(printer, &painter);
}

int TReportPreviewWidget::CurrentPage() const { return Preview->currentPage(); }

void TReportPreviewWidget::PrintReport() {
  if (!m_engine) return;
  // A separate printer keeps the choices made in the print dialog out of the preview. Only the
  // page size is taken over from m_printer.
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setPageSize(m_printer->pageLayout().pageSize());
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  paint(&printer);
}

// The dialog changes m_printer itself. The settings last until the next refresh() with a prepared
// engine, which puts back the report's own size, orientation and zero margins.
void TReportPreviewWidget::PageSetup() {
  QPageSetupDialog dialog(m_printer, this);
  if (dialog.exec() == QDialog::Accepted) Preview->updatePreview();
}

QString TReportPreviewWidget::askFile(const QString& filter, const QString& suffix) {
  // A name that cannot be a file name (slashes, nothing) proposes "Документ".
  QString name = FileName.trimmed();
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name = QStringLiteral("Документ");
  QString path = TPrompter::Instance().SaveFileName(QStringLiteral("Экспорт"),
                                                    suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix, filter);
  // A path typed without a suffix gets the proposed one, so "report" becomes "report.pdf"; one
  // that already has a suffix is kept. An empty path, from a cancelled dialog, stays empty for
  // ExportTo() to recognise.
  if (!path.isEmpty() && !suffix.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + suffix;
  return path;
}

// Returns false without a message when there is no engine or the path is empty. A TAppError is
// shown to the user and also gives false; other exceptions pass through to the caller. A kind
// other than pdf, odt or xlsx is exported as images.
bool TReportPreviewWidget::ExportTo(const QString& kind, const QString& path) {
  if (!m_engine || path.isEmpty()) return false;
  try {
    if (kind == QLatin1String("pdf")) m_engine->ExportPdf(path);
    else if (kind == QLatin1String("odt")) m_engine->ExportOdt(path);
    else if (kind == QLatin1String("xlsx")) m_engine->ExportXlsx(path);
    else m_engine->ExportImages(path);
  } catch (const TAppError& error) {
    TPrompter::Instance().Error(error.Text());
    return false;
  }
  return true;
}

void TReportPreviewWidget::ExportPdf() { ExportTo(QStringLiteral("pdf"), askFile(QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"))); }
void TReportPreviewWidget::ExportWord() {
  ExportTo(QStringLiteral("odt"), askFile(QStringLiteral("Документ ODT (*.odt)"), QStringLiteral("odt")));
}
void TReportPreviewWidget::ExportExcel() {
  ExportTo(QStringLiteral("xlsx"), askFile(QStringLiteral("Книга Excel (*.xlsx)"), QStringLiteral("xlsx")));
}
void TReportPreviewWidget::ExportPicture() {
  ExportTo(QStringLiteral("image"),
           askFile(QStringLiteral("PNG (*.png);;JPEG (*.jpg);;TIFF (*.tif)"), QStringLiteral("png")));
}

void TReportPreviewWidget::Find() {
  if (!m_engine) return;
  QString text = m_lastFind;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Поиск"), QStringLiteral("Найти текст"), text) ||
      text.isEmpty())
    return;
  // CurrentPage() counts from 1 and FindPage() from 0, so the current page's number is the index
  // of the page after it: on page 3 the search starts at index 3, which is page 4.
  const int from = text == m_lastFind ? CurrentPage() : 0;  // again: after the current page
  m_lastFind = text;
  int page = m_engine->FindPage(text, from);
  // Wraps round to the start. If the sole match is on page 2 and that page is shown, the first
  // search finds nothing and this one returns index 1, page 2 again.
  if (page < 0 && from > 0) page = m_engine->FindPage(text, 0);
  if (page < 0) {
    TPrompter::Instance().Info(QStringLiteral("Текст не найден"));
    return;
  }
  Preview->setCurrentPage(page + 1);
}

// SetEngine() draws at once, so the engine should be prepared before the dialog is built;
// otherwise paint() leaves the preview without a report. The engine remains the caller's and must
// outlive the dialog.
TReportPreview::TReportPreview(const TReportEngine* engine, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Предварительный просмотр"));
  auto* layout = new QVBoxLayout(this);
  View = new TReportPreviewWidget(this);
  layout->addWidget(View);
  View->SetEngine(engine);
  resize(900, 700);
}
