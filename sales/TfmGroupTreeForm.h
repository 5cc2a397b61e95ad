#pragma once
#include <QDialog>

class TSession;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;
class TConnection;
class TProductFolderView;

// The group chooser: the product folder tree alone, where folders can be
// added, renamed, commented and deleted; "ОК" (result 1) returns the chosen
// folder in Tag (0: the root) and its name in SelectedName.
class TfmGroupTreeForm : public QDialog {
  Q_OBJECT
public:
  TfmGroupTreeForm(TConnection* db, TSession& session, QWidget* parent = nullptr);
  ~TfmGroupTreeForm() override;

  static inline const QString kRootText = QStringLiteral("Товары / Услуги");

  int Tag = 0;
  QString SelectedName;
  QString EditingFolderName;

  TProductFolderView* folderTreeView;
  QToolButton* btnAddGroup;
  QToolButton* btnDeleteGruuop;
  QPlainTextEdit* mmGroupNote;
  QPushButton* BtnSaveGroupNote;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormShow();
  void folderTreeView_Change();
  void BtnSaveGroupNote_Click();
  void btnAddGroup_Click();
  void btnDeleteGruuop_Click();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TConnection* db() const;
  bool mayChange() const;
  void nodeEdited(QTreeWidgetItem* node);

  TConnection* m_db;
  TSession& m_session;
  int m_noteFolder = 0;
};

