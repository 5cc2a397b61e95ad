#pragma once
#include <QDialog>
#include <QHash>

#include "FreeReport.h"

struct TSession;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class TConnection;
class TDateEdit;
class TNameAndCommentForm;

// "Подробный фильтр": composes a statement over the clients (columns,
// conditions on fields, extra parameters, products of sales, creation
// period) and keeps compositions by name. Report mode shows the column
// pages; filter mode hides them. Every show starts from an empty composition.
class TWindowHost;
class TfmFreeReport : public QDialog {
  Q_OBJECT
public:
  explicit TfmFreeReport(TSession& session, QWidget* parent = nullptr);
  void SetConnection(TConnection* connection) { m_db = connection; }
  // The main window's services (quick help); none: nothing happens.
  TWindowHost* Host = nullptr;

  // The statement of the last "Готово", period and visibility filled in, and
  // the captions of its generated columns.
  QString ResultSql;
  QHash<QString, QString> ResultCaptions;

  // Report mode (pageFields, pageContacts and panelMain shown) or filter mode.
  void SetReportMode(bool report);
  bool ReportMode() const { return m_reportMode; }

  QTabWidget* pages;
  QWidget *pageFields, *pageContacts, *pageFilter, *pageParams, *pageSales, *pageSaved;
  QWidget* panelMain;
  TDateEdit* dateFrom;
  TDateEdit* dateTo;
  QListWidget *availableFields, *chosenFields, *availableContacts, *chosenContacts;
  QPushButton *addFieldBtn, *resetFieldBtn, *btnContactAdd, *btnContactRemove;
  QCheckBox* cbContacts;  // "Вывести список контактов"
  QComboBox *cbType, *cbValue;
  QPushButton *AddBtn, *deleteWhereBtn, *clearBtn;
  QListWidget* whereList;
  QTableWidget *clientParams, *saleParams;
  QPushButton *cxButton9, *cxButton10;
  QTableWidget *otherGrid, *chosenProducts;
  QPushButton *addProdBtn, *removeProdBtn;
  QRadioButton *allProducts, *anyProduct;
  QComboBox* cbSaleState;
  QTableWidget* savedGrid;
  QPushButton *savedReportOkBtn, *saveReportBtn, *deleteReportBtn, *editReportBtn;
  TNameAndCommentForm* NameAndCommentForm;

  // The composition the pages hold now.
  TFreeComposition Composition() const;

  void FormShow();
  void OkBtnClick();
  void cbTypeChange();
  void cbValue_Change();
  void AddBtnClick();
  void deleteWhereBtnClick();
  void clearBtnClick();
  void addFieldBtnClick();
  void resetFieldBtnClick();
  void btnContactAddClick();
  void btnContactRemoveClick();
  void addProdBtn_Click();
  void removeProdBtn_Click();
  void cxButton9Click();
  void cxButton10Click();
  void saveReportBtnClick();
  void editReportBtnClick();
  void deleteReportBtnClick();
  void savedReportOkBtnClick();
  void savedRepQueryAfterScroll();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  TSession& m_session;
  QWidget* buildFieldsPage();
  QWidget* buildContactsPage();
  QWidget* buildFilterPage();
  QWidget* buildParamsPage();
  QWidget* buildSalesPage();
  QWidget* buildSavedPage();
  void fillParamGrid(QTableWidget* grid, const QString& tip);
  void fillSaved(qint64 current = 0);
  void showConditions();
  qint64 currentSavedId() const;
  bool finishWith(const TFreeComposition& c);

  TConnection* m_db = nullptr;
  bool m_reportMode = true;
  QList<TFreeCondition> m_conditions;
  QStringList m_conditionViews;
};

