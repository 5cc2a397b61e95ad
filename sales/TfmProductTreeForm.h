#pragma once
#include <QDialog>
#include <functional>

class TSession;
class TWindowHost;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;
class TConnection;
class TDataSet;
class TGrid;
class TProductFolderView;
class TfmProductEditor;
class TfrmAddPrihod;

// The product catalogue: the folder tree under "Все позиции" with the
// folder's comment, the products of the selected folder with the search box
// and the product commands, and the stock movements of the current product
// in a pane at the right edge. It serves as a page of other windows and as
// a modal product picker (PickMode).
class TfmProductTreeForm : public QDialog {
  Q_OBJECT
public:
  TfmProductTreeForm(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmProductTreeForm() override;

  static inline const QString kRootText = QStringLiteral("Все позиции");

  int PickMode = 0;  // pick mode whenever it is not 0
  int PickedProductId = 0;
  int Tag = 0;
  QString EditingFolderName;
  // The shared picker instance: the role table's "productTree" rows apply to
  // it and its changes also need the list right.
  bool SharedPicker = false;

  // Controls.
  QSplitter* splitter;
  TProductFolderView* folderTreeView;
  QMenu* contextTreeFolder;
  QAction *NewF, *RenameF, *DeleteF, *UpF, *DownF;
  QWidget* folderToolbar;
  QToolButton* btnAddGroup;
  QToolButton* btnDeleteGruuop;
  QLabel* RzLabel1;
  QPlainTextEdit* mmGroupNote;
  QPushButton* BtnSaveGroupNote;
  QWidget* finderPanel;
  QLineEdit* txtFinder;
  QWidget* RzToolbar2;
  QToolButton* btnProductAdd;
  QToolButton* btnProductEdit;
  QToolButton* btnProductDelete;
  QToolButton* RzToolButton4;
  TGrid* productsGrid;
  TDataSet* productQuery;
  QWidget* panelProdCard;
  QLabel* lblProdName;
  QComboBox* cmbFilter;
  QPushButton* btnToExcel;
  QPushButton* btnAddZakupka;  // "Добавить закупку" of the current product
  TGrid* prodsGrid;
  TDataSet* qProdCard;
  QLabel* textSize;

  // Entry points.
  void btnProductAdd_Click();
  void btnProductEdit_Click();
  void btnProductDelete_Click();
  void txtFind(const QString& text);
  // Fills the movements pane for the current product; state < 0: all.
  void ShowProductOperations(int state = -1);

  void FormShow();
  void ShowProducts(int folder, const QString& text);
  void EditProductDialog(int productId);
  void folderTreeView_Change();
  void folderTreeViewClick();
  void btnAddGroup_Click();
  void RenameFClick();
  void btnDeleteGruuop_Click();
  void MoveFolder(bool up);
  void BtnSaveGroupNote_Click();
  void cmbFilterPropertiesChange();
  void btnToExcelClick();
  // A goods receipt of the current product through the receipt dialog.
  void btnAddZakupkaClick();
  // Double click on a product row, or Enter in the grid (byEnter).
  void PickCurrent(bool byEnter = false);
  void DropOnFolder(QTreeWidgetItem* target, const QVariantList& keys);
  // Folders: the warehouse right (and the list right in the shared picker).
  bool MayChange() const;
  // Products: besides, the right to change the catalogue, as the product card
  // and the import need it.
  bool MayChangeProducts() const;
  // Width of the movements pane (0: closed); the user drags its bar as well.
  int OperationsWidth() const;
  void SetOperationsWidth(int width);
  // Places the window borderless into a panel of another window and shows it.
  void EmbedIn(QWidget* panel);
  int CurrentProductId() const;
  int SelectedFolderId() const;

  // Shows the product card modally; tests replace it.
  std::function<int(TfmProductEditor&)> ExecCard;
  // Shows the receipt dialog modally; tests replace it.
  std::function<int(TfrmAddPrihod&)> ExecReceipt;
  // Help of a tool button (the main window's ShowButtonHelp).
  std::function<void(QObject*)> ShowButtonHelp;
  // The main window's services (wait window, help, lists); none: nothing happens.
  TWindowHost* Host = nullptr;
  // The status pane's text goes here too (the main window's textSize).
  std::function<void(const QString&)> StatusText;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TConnection* db() const;
  TfmProductEditor* editor();
  TfrmAddPrihod* m_receipt = nullptr;  // made on first use: it holds a catalogue of its own
  void buildLeft(QWidget* left);
  void buildCentre(QWidget* centre);
  void buildOperations(QWidget* pane);
  void applyChangeRights();
  void nodeEdited(QTreeWidgetItem* node);
  void showStatus(const QString& text);
  // "Выделена папка: … | Позиций в папке: N" with N the rows listed; once shown
  // by a click on a folder it follows the list (reads, deletes, inserts).
  void showFolderStatus();
  bool m_folderStatusShown = false;

  TConnection* m_db;
  TSession& m_session;
  TfmProductEditor* m_ownEditor = nullptr;
  int m_noteFolder = 0;  // the folder whose comment the memo shows (its Tag)
  int m_filterItem = 0;
  bool m_rightsApplied = false;
  // True (and says so where the window's other commands are allowed) when the
  // user may not change products.
  bool refuseProducts() const;
};

