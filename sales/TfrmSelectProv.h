#pragma once
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;
class TConnection;
class TDataSet;
class TGrid;

// The provider picker: the search box, the provider list and "Выбрать" /
// "Отмена". A click on a row picks it; the pick is kept from one showing to
// the next. Esc cancels.
class TfrmSelectProv : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSelectProv(TConnection* db = nullptr, QWidget* parent = nullptr);

  int SelectedId = 0;      // Providers.f_id, 0 before the first pick
  QString SelectedName;    // its f_FullName

  QToolButton* RzToolButton1;
  QLineEdit* finderProv;
  TGrid* provGrid;
  TDataSet* ProviderQuery;
  QPushButton* btnOk;
  QPushButton* btnCanc;

  void FormShow();
  void finderProvPropertiesChange();
  // Picks the row of the data set (a click on it).
  void provGridTableViewCellClick(int row);

  // The captions, hidden columns and behaviour of a provider list.
  static void SetUpProviderGrid(TGrid* grid);

protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  TConnection* db() const;
  TConnection* m_db;
};
