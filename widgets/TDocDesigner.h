#pragma once
#include <QDialog>
#include <QTreeWidget>

#include "TDocTemplate.h"
#include "TReportEngine.h"

class QAction;
class QTabWidget;
class QTextEdit;
class THtmlLetterEditor;

// The field tree of the designer: data sets and their fields; a field is
// dragged out as its placeholder text.
class TFieldTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TFieldTree(QWidget* parent = nullptr);
  void SetDatasets(const QVector<TReportDataset>& sets);
  // The placeholder of an item; empty for a data set's row.
  static QString PlaceholderOf(const QTreeWidgetItem* item);

protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

// The template designer: the header, the body and the footer in tabs on the
// letter editor, table tools, images from a file (embedded), page settings, a
// tree of the registered data sets (double click or drag inserts a
// placeholder), a preview with the registered data, "Сохранить" into the
// working file and close. It offers no new template and no other file.
class TDocDesigner : public QDialog {
  Q_OBJECT
public:
  TDocDesigner(const QString& file, const QVector<TReportDataset>& sets, QWidget* parent = nullptr);

  QTabWidget* Tabs;
  THtmlLetterEditor* Parts[3];  // header, body, footer
  TFieldTree* FieldTree;

  // The template as it stands in the editors.
  TDocTemplate Current() const;
  // Writes the template into the working file; false after a message.
  bool Save();
  void InsertField(const QString& placeholder);
  // Puts the cursor into the new table's first cell.
  void InsertTable(int rows, int columns);
  // "Таблица": asks the size as rows × columns ("2x3"; the Russian "х", "×"
  // and "*" are read as well).
  void InsertTableAsked();
  // False when the text is no size of 1–100 rows and 1–30 columns.
  static bool ParseTableSize(const QString& text, int& rows, int& columns);
  QAction* actTable;
  void InsertRow();
  void InsertColumn();
  void RemoveRow();
  // Embeds an image file (asked through the prompter when path is empty).
  bool InsertImageFile(const QString& path = {});
  void EditPageSetup();
  void ShowPreview();
  // The preview's engine, prepared by ShowPreview.
  TReportEngine& PreviewEngine() { return m_engine; }
  QString FileName() const { return m_file; }
  // Something was changed since the template was loaded or saved.
  bool IsModified() const;

protected:
  // Esc, the title bar and "Закрыть": with unsaved changes the user is asked
  // whether to save them first (Cancel keeps the designer open).
  void reject() override;

private:
  QTextEdit* currentEditor() const;
  void load(const TDocTemplate& t);
  QString m_file;
  TDocTemplate m_template;  // page settings and images
  TReportEngine m_engine;
  bool m_pageChanged = false;  // page settings changed since loaded or saved
};
