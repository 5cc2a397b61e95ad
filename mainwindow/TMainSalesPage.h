#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

struct TSession;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TDataSet;
class TDateEdit;
class TGrid;
class TMainForm;
class TfmFastClientList;
namespace SalesRegister {
struct TSums;
}

// The page "Продажи/Документы" of the main window: its tool bar and search
// bar, the sales register with its side card, the documents register, and
// the automatic monthly documents.
class TMainSalesPage : public QObject {
public:
  TMainSalesPage(TMainForm& main, TSession& session, QWidget* sheet);

  // The inner page "Документы" is shown.
  bool SalesOnDocsPage() const;
  // The page shown: both registers loaded, the sales row of the last visit current.
  void ShowSalesPage();
  void LoadSalesDocs();
  // The sums of every visible sale in the sales columns' captions.
  void UpdateSaleColumnSums();
  // The page is left: the sales row to come back to.
  void RememberRow();
  // The inner page changed: the create command's caption and the status
  // line follow it.
  void InnerPageChanged();
  // The status line of the inner page shown: the sales' count and sum, or the
  // documents' count.
  void ShowStatus();
  // "Подробный фильтр": the sales of the clients the detailed filter lists
  // stand for the period's; once applied, the button cancels it.
  void filterBtnClick();
  // "Отменить поиск" with the detailed filter's button reset.
  void RzToolButton1Click();

  // Commands.
  void cmbStateChange();
  void DocGrid2DBTableView1CellClick();
  void bHideSaleCardClick();
  void btnDocEdit_Click();
  void btnDocCreate_Click();
  void btnDocDeleteClick();
  void BtnDocPrintClick();
  void BtnMonthViewClick();
  void btnDocShowClick();
  void cxGridDBTableView5CellDblClick();
  // Automatic monthly documents.
  void AvtoDocClick();
  void CreateMonthDocuments();

  // How the sale editor and the client picker are shown modally; tests replace them.
  std::function<int(QDialog&)> ExecSaleEditor;
  std::function<int(QDialog&)> ExecClientPicker;
  // The print preview of a register (tests replace it).
  std::function<void(TGrid*, int pageSizeId)> PreviewRegister;

  // The sales, the documents and the side card's lines listed; the status
  // filter chosen last.
  TDataSet* Sales() const { return SaleQuery; }
  TDataSet* Documents() const { return mainDocQuery; }
  TDataSet* SaleLines() const { return saleProdQuery; }
  int StateIndex() const { return SaleStateIndex; }

private:
  // The detailed sales filter's statement stands for the period's sales.
  void ShowFilteredSales(const QString& statement);
  // The filter ends and the page loads itself again.
  void ShowAllSales();
  // The quick client picker of a new sale, made on first use; it goes with the main window.
  QPointer<TfmFastClientList> m_clientPicker;
  void showSumCaptions(const SalesRegister::TSums& sums);
  void SaleQueryAfterScroll();
  void DocGrid2DBTableView1KeyUp(int key);
  void cxGridDBTableView5KeyUp();
  void DocMatrcomClick();
  void avtodoccomClick();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TMainForm& m_main;
  TSession& m_session;
  QWidget* DocsTabSheet;
  QTabWidget* pageControlSalesDocs = nullptr;
  QWidget* tabSales = nullptr;
  QWidget* tabDocs = nullptr;
  TDateEdit* DocDateA = nullptr;  // the period (opening date of a sale, date of a document)
  TDateEdit* DocDateB = nullptr;
  QLineEdit* docFilter = nullptr;
  QComboBox* docFilterMode = nullptr;
  QComboBox* cmbState = nullptr;
  QCheckBox* DocMatrcom = nullptr;  // "Документы для авт. создания новых"
  QCheckBox* avtodoccom = nullptr;  // "Созданныe автодокументы"
  QPushButton* filterBtn = nullptr;  // hidden
  QToolButton *btnDocCreate = nullptr, *btnDocEdit = nullptr, *btnDocDelete = nullptr, *BtnDocPrint = nullptr,
              *BtnMonthView = nullptr, *statBtn = nullptr, *AvtoDoc = nullptr, *RzToolButton13 = nullptr,
              *RzToolButton1 = nullptr, *bHideSaleCard = nullptr, *btnDocShow = nullptr;
  TDataSet* SaleQuery = nullptr;
  TDataSet* mainDocQuery = nullptr;
  TDataSet* saleProdQuery = nullptr;
  TGrid* DocGrid2 = nullptr;  // the sales, layout "SaleMainGrid"
  TGrid* DocGrid = nullptr;   // the sales as printed (never shown), layout "DocGrid"
  TGrid* DocsGrid = nullptr;  // the documents, layout "DocMainGrid"
  TGrid* saleProd = nullptr;  // the side card's lines
  QWidget* saleCard = nullptr;
  QLineEdit *FullNameClient = nullptr, *CreateDate = nullptr, *ClientSales = nullptr, *ClientDolg = nullptr,
            *Telefon = nullptr, *Email = nullptr, *WebSite = nullptr;
  qint64 FullNameClientTag = 0;  // Clients.f_Id of the side card's client
  QLabel* saleClientName = nullptr;  // hidden
  int SaleStateIndex = 0;
  int DocRowIndex = 0;
  QString m_salesStatus;  // the sales' status line, kept while the documents are shown
  // The last statement of the detailed sales filter; empty while none applies.
  QString SalesFilterStatement;
};
