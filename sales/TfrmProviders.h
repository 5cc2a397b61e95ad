#pragma once
#include <QDialog>
#include <QVariant>
#include <functional>

class TSession;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TConnection;
class TDataSet;
class TGrid;
class TfmAddProvider;
class TfrmAddPrihod;

// The providers window: the provider list with its search and status texts,
// the provider card, deletion, and the receipts of the current provider with
// their dialog. It is shown borderless inside a panel of its host; the button
// row stays hidden (the host drives the provider commands from its own tool
// bar), and the lower panel shows the receipts with their buttons and the
// status pane.
class TfrmProviders : public QDialog {
  Q_OBJECT
public:
  TfrmProviders(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfrmProviders() override;

  bool EditMode = false;  // ProvWork edits the current provider (true) or adds one

  // The button row (hidden).
  QWidget* PanelButs;
  QToolButton* AddBtn;
  QToolButton* btnRed;
  QToolButton* DelBtn;
  QLineEdit* finderProv;
  // The provider list.
  QWidget* PanelGrid;
  TGrid* provGrid;
  TDataSet* ProviderQuery;
  // The lower panel: the receipts and the status pane.
  QWidget* DvigPanel;
  QWidget* panelPrixod;
  QPushButton* btnAddZakupka;
  QPushButton* btnRedZak;
  QPushButton* btnDelZak;
  QPushButton* btnPrihod;
  QLabel* lblInfo;
  TGrid* prixodGrid;
  TDataSet* QPrixod;
  QLabel* spInfo;

  // The window's own dialogs.
  TfmAddProvider* fmAddProvider;
  TfrmAddPrihod* frmAddPrihod;

  void FormShow();
  void AddBtnClick();
  void btnRedClick();
  void DelBtnClick();
  void cxTextEdit1PropertiesChange();
  // A click on a row of the list (and arrow up or down): its receipts and the status texts.
  void provGridTableViewCellClick();
  void ProvWork();
  void btnPrihodClick();
  void btnRedZakClick();
  void btnDelZakClick();
  void Prihod(bool edit);

  // The current provider of the list: its id (0 when the list is empty) and full name.
  int CurrentProviderId() const;
  QString CurrentProviderName() const;
  // Places the window borderless into a panel of another window and shows it.
  void EmbedIn(QWidget* panel);

  // Show the dialogs modally; tests replace them.
  std::function<int(TfmAddProvider&)> ExecCard;
  std::function<int(TfrmAddPrihod&)> ExecReceipt;
  // The status pane's text goes here too (the host's status bar).
  std::function<void(const QString&)> StatusText;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TConnection* db() const;
  bool mayChange() const;
  int currentRow() const;
  void setInfo(const QString& text);
  void setProviderStatus();
  void openProviders(const QString& text, const QVariant& keepKey);
  void openReceipts(qint64 provider, const QVariant& keepKey);

  TConnection* m_db;
  TSession& m_session;
};

