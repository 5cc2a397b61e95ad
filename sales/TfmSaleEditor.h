#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVector>

class TSession;
class QComboBox;
class QDoubleSpinBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TConnection;
class TDateEdit;
class TDocSH;
class TReportForm;
class TSaleDocsPage;
class TSaleExpensesPage;
class TSaleFilesPage;
class TSaleLinesPage;
class TSaleParamsPage;
class TSalePaysPage;
class TSalePersonsPage;
class TSaleRelationsPage;
class TWindowHost;
class TfmProductTreeForm;

// "Редактирование продажи для …": one sale of a client, created, viewed and
// changed. One instance is reused for every sale. The caller sets Tag (the
// sale's id, 0 for a new one), ClientId, RelationId, optionally DefaultDate
// and StartPage, the caption, and shows it modally; afterwards Saved tells
// whether the sale was saved and Tag holds its id.
class TfmSaleEditor : public QDialog {
  Q_OBJECT
public:
  TfmSaleEditor(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmSaleEditor() override;

  int Tag = 0;
  // The main window's services (wait window, help, lists); none: nothing happens.
  TWindowHost* Host = nullptr;
  // The help's start page, through Host, for the windows the editor opens.
  bool ShowHelpStart();
  // The program's document printing and template manager, and the shared
  // product picker (given by the window that owns the editor; none: not offered).
  TReportForm* ReportForm = nullptr;
  TDocSH* DocSH = nullptr;
  TfmProductTreeForm* ProductPicker = nullptr;
  qint64 ClientId = 0;
  qint64 RelationId = 0;
  QString DefaultDate;
  int StartPage = 0;
  bool IsNew = false;
  bool Saved = false;
  double ExpensesSum = 0;

  // Pages in their fixed order (StartPage indexes them).
  enum TPage { kMain, kDocs, kPays, kStatus, kFiles, kFaces, kRelations, kExpenses, kParams, kPageCount };

  // The sale's figures as the main page shows them, for the pages.
  QString SaleNumberText() const;
  QString SaleDateText() const;
  QString CurrencyText() const;
  double Total() const;
  QString TotalText() const;
  double TotalNds() const;
  QString TotalNdsText() const;
  double TotalNoDiscount() const;
  // The three totals recomputed from the lines.
  void SetTotals(double summ, double nds, double noDiscount);

  // The pages that are classes of their own.
  TSaleLinesPage& Lines() const { return *m_lines; }
  TSalePaysPage& Pays() const { return *m_pays; }
  TSaleDocsPage& Docs() const { return *m_docs; }
  TSaleExpensesPage& Expenses() const { return *m_expenses; }
  TSalePersonsPage& Persons() const { return *m_persons; }
  TSaleRelationsPage& Relations() const { return *m_relations; }
  TSaleParamsPage& Params() const { return *m_params; }
  TSaleFilesPage& Files() const { return *m_files; }

  // Loads the sale without showing the window: what the document actions of
  // Docs() read. False when the sale does not exist.
  bool PrepareHidden(qint64 saleId, qint64 clientId);
  // What the pages ask of the editor: the status radio of a code checked
  // (the status page's caption follows), a page shown, a page's caption.
  void CheckStatus(int code);
  void ShowPage(TPage page);
  void SetPageCaption(TPage page, const QString& caption);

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

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  TSession& m_session;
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
  QPushButton* btnOk;
  QPushButton* btnExit;
  QPushButton* btnCancel;
  QToolButton* RzToolButton4;

  TSaleLinesPage* m_lines = nullptr;
  TSalePaysPage* m_pays = nullptr;
  TSaleDocsPage* m_docs = nullptr;
  TSaleExpensesPage* m_expenses = nullptr;
  TSalePersonsPage* m_persons = nullptr;
  TSaleRelationsPage* m_relations = nullptr;
  TSaleParamsPage* m_params = nullptr;
  TSaleFilesPage* m_files = nullptr;
  bool m_leaving = false;  // closing through one of our own ways out
  bool m_rightsApplied = false;
  bool m_mayChange = true;
  QVector<QPointer<QWidget>> m_lockedOff;       // disabled by applySaleRights
  QVector<QPointer<QWidget>> m_lockedReadOnly;  // made read-only by applySaleRights
  QString m_storedStatusName;
};

