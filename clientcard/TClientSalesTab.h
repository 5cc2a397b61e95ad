#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

#include "ClientCardWorkbook.h"

struct TSession;
class QLabel;
class QTabWidget;
class TToolBar;
class QToolButton;
class TclientEditorForm;
class TConnection;
class TDataSet;
class TfmSaleEditor;
class TfmStageEditor;
class TGrid;

// The "Продажи и документы" tab of a client card: the client's sales with
// their stages and the documents of those sales, the card's door to the sale
// editor, the deletes, the print preview and the export of either list.
class TClientSalesTab : public QWidget {
  Q_OBJECT
public:
  TClientSalesTab(TclientEditorForm* card, TSession& session);
  ~TClientSalesTab() override;

  static TClientSalesTab* Of(const TclientEditorForm* card);

  // Reads both lists and the sums again.
  void LoadSales();
  // The stages of the current sale.
  void LoadStages();

  void DocCreate1Click();
  void DocEditClick();
  void DocDeleteClick();
  void DocPrintClick();
  void MonthViewClick();
  void DocGridDBTableView1CellDblClick();
  void cxGridDBTableView6CellDblClick();
  void stageInsertClick();
  void stageEditClick();
  // "Открыть продажу" of the relations tab: the sale in the editor, through this tab.
  void OpenSale(qint64 saleId);

  // The sales list as the card's workbook takes it: the list's columns in
  // their order (hidden ones too) and every record (filtered ones too).
  void FillWorkbook(ClientCardWorkbook::TCard& card) const;

  // Modal showings; tests replace them.
  std::function<int(TfmSaleEditor&)> ExecSaleEditor;
  std::function<int(TfmStageEditor&)> ExecStageEditor;
  // The document actions of the sale editor.
  std::function<bool(qint64 sale, qint64 client, qint64 doc)> EditDocument;
  std::function<void(qint64 sale, qint64 client, qint64 doc)> PreviewDocument;
  // The grid export's file dialog and the opening of the written file.
  std::function<void(const QString&)> OpenExportedFile;

  TToolBar* RzToolbar2;
  QToolButton *DocCreate, *DocEdit, *DocDelete, *DocPrint, *MonthView;
  QTabWidget* pageControlSalesDocs;
  QWidget* tsProds;
  QWidget* tsProvs;
  TDataSet* SaleQuery1;
  TGrid* DocGrid;  // the sales; its view is DocGridDBTableView1
  TToolBar* stageToolbar;
  QToolButton *stageInsert, *stageEdit;
  TDataSet* stageQuery;
  TGrid* stageGrid;
  TDataSet* mainDocQuery;
  TGrid* DocsGrid;  // the documents; its view is cxGridDBTableView6

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void arrangeSaleColumns();
  void arrangeDocColumns();
  void updateCreateButton();
  bool onDocsPage() const;
  void reopenKeeping(TDataSet* query, TGrid* grid);
  TfmSaleEditor* saleEditor() const;  // the main window's, asked of the card host
  int showSaleEditor(qint64 sale, qint64 client, qint64 relation, const QString& clientName);
  void newSale();
  // The focus on the sales list, at its last row.
  void selectLastSale();
  void runStageEditor(qint64 stage);
  QString layoutFile(const QString& name) const;
  TConnection& db() const;

  TclientEditorForm* m_card;
  TSession& m_session;
  QStringList m_saleFields;  // the list's columns: the fixed ones and the parameters
  bool m_shown = false;
  bool m_saleLayout = false, m_docLayout = false;
};
