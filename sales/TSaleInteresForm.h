#pragma once
#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TConnection;

// Offers one of the client's earlier sales in status "Заинтересованность" or
// "Открыта" before a new sale is made from a relation.
class TSaleInteresForm : public QDialog {
  Q_OBJECT
public:
  explicit TSaleInteresForm(TConnection* db, QWidget* parent = nullptr);

  int Tag = 0;  // the chosen sale after ChooseSale gave true

  // False without such sales (nothing shown) or when the user skips; true
  // when a sale was chosen: it is bound to the relation and takes its date.
  bool ChooseSale(qint64 clientId, qint64 relationId, const QDate& relationDate);

  QLabel* RzLabel1;
  QLabel* RzLabel2;
  QTableWidget* tv;
  QPushButton* btnContinue;  // "Продолжить"
  QPushButton* btnSkip;      // "Пропустить"

private:
  TConnection* m_db;
};

