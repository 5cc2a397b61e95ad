#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class TReportEngine;

// The preview of a prepared report: print, page setup, zoom, page navigation,
// export and find over QPrintPreviewWidget, with an optional column of page
// thumbnails. The status line names the fields the template asked for and
// the data did not have.
class TReportPreviewWidget : public QWidget {
  Q_OBJECT
public:
  explicit TReportPreviewWidget(QWidget* parent = nullptr, bool thumbnails = false);
  ~TReportPreviewWidget() override;

  // Shows the engine's pages (not owned; nullptr clears the preview).
  void SetEngine(const TReportEngine* engine);
  const TReportEngine* Engine() const { return m_engine; }

  QToolBar* ToolBar;
  QPrintPreviewWidget* Preview;
  QListWidget* Thumbnails;  // nullptr without thumbnails
  QLabel* StatusLine;

  // The commands. Exports ask for the file through the prompter and say what
  // went wrong in Russian.
  void PrintReport();
  void PageSetup();
  void ExportPdf();
  void ExportWord();
  void ExportExcel();
  void ExportPicture();
  void Find();
  int CurrentPage() const;  // 1-based
  // The file name an export proposes, without its extension.
  QString FileName = QStringLiteral("Документ");
  // Exports without asking (the name already chosen); false after a message.
  bool ExportTo(const QString& kind, const QString& path);

private:
  void paint(QPrinter* printer);
  void refresh();
  QString askFile(const QString& filter, const QString& suffix);
  const TReportEngine* m_engine = nullptr;
  QPrinter* m_printer;
  QString m_lastFind;
};

// The modal preview window of one report.
class TReportPreview : public QDialog {
  Q_OBJECT
public:
  explicit TReportPreview(const TReportEngine* engine, QWidget* parent = nullptr);
  TReportPreviewWidget* View;
};
