#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class TWindowHost;
class TReportForm;
class TDocSH;
class TfmProductTreeForm;
class TSpecifImportExcel;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QGroupBox;
class QToolButton;
class TDateEdit;
class TConnection;
class QAction;
class QFormLayout;
class QMenu;
class TDataSet;
class TGrid;
class TfmNewProduct;
class TfrmSpisanie;
class TSpecifImportExcel;
class TfmPayEditor;
class TPropertyGrid;
class TcontactEditorForm;
class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class TOtherParamForm;
class TPropertyRow;
namespace ClientRelations { struct TRelation; }
namespace OtherParams { struct TParamRow; }
using TRelationRows = ClientRelations::TRelation;
class TfmDocEditor;
class TfmPreReport;

// "Редактирование продажи для …": one sale of a client, created, viewed and
// changed. One instance is reused for every sale. The caller sets Tag (the
// sale's id, 0 for a new one), ClientId, RelationId, optionally DefaultDate
// and StartPage, the caption, and shows it modally; afterwards Saved tells
// whether the sale was saved and Tag holds its id.
class TfmSaleEditor : public QDialog {
  Q_OBJECT
public:
  explicit TfmSaleEditor(TConnection* db, QWidget* parent = nullptr);
  ~TfmSaleEditor() override;

  int Tag = 0;
  // The main window's services (wait window, help, lists); none: nothing happens.
  TWindowHost* Host = nullptr;
  // The program's document printing and template manager, and the shared
  // product picker (given by the window that owns the editor; none: not offered).
  TReportForm* ReportForm = nullptr;
  TDocSH* DocSH = nullptr;
  TfmProductTreeForm* ProductPicker = nullptr;
  // The goods-list import, made on first use.
  QPointer<TSpecifImportExcel> SpecifImportExcel;
  qint64 ClientId = 0;
  qint64 RelationId = 0;
  QString DefaultDate;
  int StartPage = 0;
  bool IsNew = false;
  bool Saved = false;
  double ExpensesSum = 0;

  // Pages in their fixed order (StartPage indexes them).
  enum TPage { kMain, kDocs, kPays, kStatus, kFiles, kFaces, kRelations, kExpenses, kParams, kPageCount };

  QTabWidget* PageControl;
  QSpinBox* textNumber;
  TDateEdit* cbDate;
  QComboBox* cbCurrency;
  QDoubleSpinBox* textSumm;
  QDoubleSpinBox* textSummNDS;
  QDoubleSpinBox* textSummNoDiscount;
  QPlainTextEdit* mmNote;
  QGroupBox* rgCloseState1;
  QVector<QRadioButton*> Radios;  // R0 … R8
  TDateEdit* textDateShipment;
  TDateEdit* textCloseDate;       // hidden
  QComboBox* cbCloseResult;       // hidden: "", "Оплата", "Отказ"
  QPlainTextEdit* commentStatus;
  QLabel* PaySumLbl;
  QLabel* cxLabel_Dolg;    // hidden
  QLabel* cxLabel_oplata;  // hidden
  QLabel* totalSum2;       // hidden
  QPushButton* btnOk;
  QPushButton* btnExit;
  QPushButton* btnCancel;
  QToolButton* RzToolButton4;

  // ---- Lines of the sale on "Основное", the discount, and the hidden panel
  // of write-offs and reservations (TfmSaleEditorLines.cpp).
  TDataSet* prodQuery = nullptr;
  TGrid* cxGridDBTableView2 = nullptr;
  QToolButton* btnProdAdd = nullptr;
  QToolButton* btnProdEdit = nullptr;
  QToolButton* btnProdDelete = nullptr;
  QToolButton* RzToolButton6 = nullptr;
  QRadioButton* rbAll = nullptr;
  QRadioButton* rbCurrent = nullptr;
  QDoubleSpinBox* nDiscount = nullptr;
  QPushButton* btnApplyDisc = nullptr;
  QWidget* PanelSpisanie = nullptr;
  QPushButton* btnSpisanie = nullptr;
  QPushButton* btnReserv = nullptr;
  QTabWidget* pcOperation = nullptr;
  QWidget* tsProds = nullptr;
  QWidget* tsDetail = nullptr;
  TGrid* spisGrid = nullptr;  // the lines on "Товар/Услуга"
  TGrid* operGrid = nullptr;  // "История списаний"
  QMenu* spisMenu = nullptr;
  QAction* cmShowS = nullptr;
  QAction* cmShowR = nullptr;
  TDataSet* OperQ = nullptr;
  TfmNewProduct* fmNewProduct = nullptr;  // one line dialog, reused
  TfrmSpisanie* frmSpisanie = nullptr;
  // Modal showing of the two dialogs; tests replace them.
  std::function<int(TfmNewProduct&)> ExecLineDialog;
  std::function<int(TfrmSpisanie&)> ExecQuantityDialog;
  // Reopens the main window's sales list after a discount, when it has one.
  std::function<void()> ReopenSaleList;
  void OpenLines();
  void AddProduct_Click();
  void btnProdEdit_Click();
  void btnProdDeleteClick();
  void btnApplyDiscClick();
  void RecalcSaleTotals();
  // "Загрузить спецификацию из MS Excel": the import dialog for this sale,
  // then the lines reopened and the totals recomputed.
  QToolButton* btnLoadSpecif = nullptr;
  std::function<int(TSpecifImportExcel&)> ExecSpecifDialog;
  void btnLoadSpecifClick();
  void SpResProduct(int kind);  // 0 write-off, 1 reservation
  void btnSpisanieClick();
  void btnReservClick();
  void ShowOperations();

  // ---- Payments on "Оплаты" (TfmSaleEditorPays.cpp).
  TDataSet* payQuery = nullptr;
  TGrid* otherGridDBTableView = nullptr;
  QToolButton* btnPayAdd = nullptr;
  QToolButton* btnPayEdit = nullptr;
  QToolButton* btnPayDelete = nullptr;
  QToolButton* RzToolButton8 = nullptr;
  TfmPayEditor* fmPayEditor = nullptr;  // one payment dialog, reused
  // Modal showing of the payment dialog; tests replace it.
  std::function<int(TfmPayEditor&)> ExecPayDialog;
  void OpenPays();
  // Shows the payment dialog for a payment (0: a new one); true when stored.
  bool PayDialog(qint64 payId);
  void btnPayAddClick();
  void btnPayEdit_Click();
  void btnPayDelete_Click();
  // The debt now: the total field less the paid sum read from the database.
  double CurrentDebt();

  // ---- Expenses on "Затраты" and persons on "Исполнители" (TfmSaleEditorExtras.cpp).
  QLabel* RzLabel7 = nullptr;
  TPropertyGrid* expenseVerticalGrid = nullptr;
  QWidget* RzToolbar9 = nullptr;
  QToolButton* RzToolButton17 = nullptr;  // "Добавить "
  QToolButton* RzToolButton18 = nullptr;  // "Сохранить изменения"
  QToolButton* RzToolButton19 = nullptr;  // "Удалить"
  QToolButton* RzToolButton20 = nullptr;  // help, hidden
  QDoubleSpinBox* cxCurrencyEdit1 = nullptr;  // the profitability, shown only
  TDataSet* expensesQuery = nullptr;
  TGrid* cxGridDBTableView7 = nullptr;
  void OpenExpenses();
  void SaveExpense(bool change);
  void ExpensesTotal();
  void RzToolButton17Click();
  void RzToolButton18Click();
  void RzToolButton19Click();
  void cxGridDBTableView7CellClick();

  TDataSet* facesQuery = nullptr;
  TDataSet* ourFaceQuery = nullptr;
  TGrid* cxGridDBTableView4 = nullptr;  // the client's side
  TGrid* cxGridDBTableView5 = nullptr;  // ours
  QWidget* facesPanel = nullptr;
  QWidget* RzToolbar5 = nullptr;
  QToolButton* RzToolButton1 = nullptr;  // "Добавить", client side
  QToolButton* deleteUserBtn = nullptr;
  QToolButton* BtnView = nullptr;
  QToolButton* RzToolButton2 = nullptr;  // "Добавить", our side
  QToolButton* RzToolButton3 = nullptr;
  QToolButton* BtnView1 = nullptr;
  QMenu* facesMenu = nullptr;
  QMenu* ourFacesMenu = nullptr;
  // Modal showing of the contact card; tests replace it.
  std::function<int(TcontactEditorForm&)> ExecContactCard;
  void OpenPersons();
  void BuildPersonMenus(qint64 clientId);
  void AddFace_Click(qint64 contactId);
  void AddOurFace_Click(qint64 contactId);
  void deleteUserBtnClick();
  void RzToolButton3Click();
  void BtnViewClick();
  void BtnView1Click();

  // ---- Documents of the sale on "Документы и шаблоны" (TfmSaleEditorDocs.cpp).
  // docQuery, BtnPrintPreviewClick and btnDocEdit_Click also serve the hidden
  // editor (PrepareHidden) for the documents lists of other windows.
  TDataSet* docQuery = nullptr;
  TGrid* cxGridDBTableView1 = nullptr;
  QWidget* RzToolbar1 = nullptr;
  QToolButton* btnDocAdd = nullptr;
  QToolButton* BtnPrintPreview = nullptr;
  QToolButton* btnDocEdit = nullptr;
  QToolButton* btnDocDelete = nullptr;
  QToolButton* RzToolButton10 = nullptr;  // "Редактировать шаблоны документов"
  QToolButton* RzToolButton7 = nullptr;   // help
  QWidget* RzToolbar6 = nullptr;          // the template menu, hidden
  QToolButton* RzToolButton9 = nullptr;
  QToolButton* RzToolButton11 = nullptr;
  QMenu* tempEditMenu = nullptr;
  int TemplateMenuMode = 0;
  TfmDocEditor* DocEditor = nullptr;    // one document dialog, reused
  TfmPreReport* PreReport = nullptr;    // one data-choice dialog, reused
  // Modal showing of the two dialogs and of the template manager; tests replace them.
  std::function<int(TfmDocEditor&)> ExecDocDialog;
  std::function<int(TfmPreReport&)> ExecPreReportDialog;
  std::function<void()> ShowTemplateManager;
  bool DocSaved = false;  // the last add or edit stored a document
  void buildDocsPage(QWidget* page);
  // Opens the sale's documents (docId: only that one) and rebuilds the template menu.
  void OpenDocs(qint64 docId = 0);
  // Loads the sale without showing the window: what the document actions read.
  // False when the sale does not exist.
  bool PrepareHidden(qint64 saleId, qint64 clientId);
  void btnDocAddClick();
  void btnDocEdit_Click();
  void btnDocDelete_Click();
  void BtnPrintPreviewClick();
  void cxGridDBTableView1CellDblClick();
  void newTempBtnClick();
  void LoadTemplateMenu();
  void tempEditBtnMouseDown();
  void RzToolButton4MouseDown();
  void tempClick(int docFormIndex);
  void delClick(int docFormIndex);

  // The opening sequence; showing the window runs it.
  void FormShow();
  // May the user change this sale (role and edit right on its client)? A
  // command that is reached although he may not shows the rights message.
  bool MayChangeSale() const { return m_mayChange; }
  bool RequireChange();
  // Writes the main fields; false when refused (the window says why).
  bool SaveSale();
  // The paid sum and the debt: labels and the sale's f_dept, f_payment.
  void RefreshDebt();
  double PaidSum();
  int NextSaleNumber();
  void TouchClient();

  // ---- Relations on "Отношения" (TfmSaleEditorRelations.cpp), extra
  // parameters on "Доп. параметры" (TfmSaleEditorParams.cpp), files and links
  // on "Файлы" (TfmSaleEditorFiles.cpp).
  TPropertyGrid* relVerticalGrid = nullptr;
  TPropertyRow* relNumberRelationRow = nullptr;
  TPropertyRow* relTypeRow = nullptr;
  TPropertyRow* relMethodRow = nullptr;
  TPropertyRow* relDateRow = nullptr;
  TPropertyRow* relContactNameRow = nullptr;
  TPropertyRow* relNoteRow = nullptr;
  TPropertyRow* relWorkPhone = nullptr;
  TPropertyRow* relEmail = nullptr;
  TPropertyRow* relMobilePhone = nullptr;
  QWidget* RzToolbar7 = nullptr;
  QToolButton* relAddButton = nullptr;     // "Добавить "
  QToolButton* relEditButton = nullptr;    // "Сохранить изменения"
  QToolButton* relDeleteButton = nullptr;  // "Удалить отношение"
  QCheckBox* relPlanCheck = nullptr;
  TDataSet* relQuery = nullptr;
  TGrid* relGrid = nullptr;
  void OpenRelations();  // empties the editor rows and reads the list
  void ClearRelationRows();
  void cxGridDBTableView6CellClick();
  void relAddButtonClick();
  void relEditButtonClick();
  void relDeleteButtonClick();
  void SaveRelation(bool change);

  QWidget* infoToolbar = nullptr;
  QToolButton* saveInfoButton = nullptr;
  QToolButton* resetInfoButton = nullptr;  // hidden
  QToolButton* btnAddOtherType = nullptr;
  QToolButton* btnDeleteOtherType = nullptr;
  QToolButton* editOtherBtn = nullptr;
  QMenu* Othermenu = nullptr;
  QMenu* otherEditMenu = nullptr;
  TPropertyGrid* infoGrid = nullptr;
  TPropertyRow* otherCategory = nullptr;
  QPlainTextEdit* cxMemo1 = nullptr;
  bool ParamsChanged = false;
  // Modal showing of the parameter dialog (true on OK); tests replace it.
  std::function<bool(TOtherParamForm&)> ExecParamDialog;
  void LoadSaleParams();
  TPropertyRow* BuildParamRow(const OtherParams::TParamRow& param);
  // Stores the values; false when a typed list value was refused (the rights
  // message shown, the typed text kept in its row). Throws TAppError.
  bool SaveSaleParams();
  void saveInfoButtonClick();
  void btnAddOtherTypeClick();
  void OthermenuPopup();
  void otherEditMenuPopup();
  void btnDeleteOtherTypeClick(int typeId);
  void editOtherBtnClick(int typeId);

  TDataSet* fileQuery = nullptr;
  TGrid* cxGridDBTableView3 = nullptr;
  QWidget* RzToolbar4 = nullptr;
  QToolButton* btnFileAdd = nullptr;
  QToolButton* RzToolButton21 = nullptr;  // "Добавить ссылку"
  QToolButton* btnFileExec = nullptr;
  QToolButton* btnFileSave = nullptr;
  QToolButton* btnFileDelete = nullptr;
  // The link dialog: the link text, empty when cancelled; tests replace it.
  std::function<QString()> AskLink;
  void OpenFiles();
  void btnFileAdd_Click();
  void RzToolButton21Click();
  // Asks and stores dropped files; the list of names is not kept.
  void AddDroppedFile(const QStringList& paths);
  void btnFileExec_Click();
  void btnFileSaveClick();
  void btnFileDelete_Click();

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void buildRelationsPage(QWidget* page);
  void buildParamsPage(QWidget* page);
  void buildFilesPage(QWidget* page);
  TRelationRows relationRows() const;
  bool askSaveParams();
  bool mayManageParams();
  void BuildTypeMenu(QMenu* menu, bool deleting);
  bool fileRow();

public slots:
  void btnOkClick();
  void btnExitClick();
  void btnCancelClick();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

private:
  void buildMainPage(QWidget* page);
  void buildStatusPage(QWidget* page);
  void buildLinesPage(QWidget* page, QFormLayout* form);
  void buildOperationsPanel(QWidget* page, QFormLayout* form);
  void buildPaysPage(QWidget* page);
  void buildExpensesPage(QWidget* page);
  void buildFacesPage(QWidget* page);
  void deletePerson(TGrid* grid, TDataSet* query);
  void viewPerson(TGrid* grid, TDataSet* query, bool ourSide);
  void reopenLinesAt(const QVariant& key);
  void loadRow();
  void applyOpeningRights();
  // Makes the editor read-only for a user who may not change the sale (and
  // gives back what it took at an earlier opening).
  void applySaleRights();
  void releaseSaleRights();
  void prepareNew();
  void checkRadio(int code, const QString& storedName);
  int checkedCode() const;
  void updateStatusCaption();
  void fillCurrencies();
  void pageChanged(int index);
  void helpClicked();
  void finish();

  TConnection* m_db;
  bool m_leaving = false;  // closing through one of our own ways out
  bool m_rightsApplied = false;
  bool m_mayChange = true;
  QVector<QPointer<QWidget>> m_lockedOff;       // disabled by applySaleRights
  QVector<QPointer<QWidget>> m_lockedReadOnly;  // made read-only by applySaleRights
  QString m_storedStatusName;
};

