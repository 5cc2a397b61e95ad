/*
 * Before a new sale is made from a relation, offers the client's earlier sales so that one of them
 * can be used instead. The constructor only builds the window; ChooseSale fills the table, shows
 * the window and acts on the answer, so it is the call to use in place of exec(). The chosen
 * sale's id travels in the table cells' user data and ends up in Tag, which has a meaning only
 * after ChooseSale returned true.
 */
#include "TSaleInteresForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Money.h"
#include "SaleStore.h"
#include "TConnection.h"

TSaleInteresForm::TSaleInteresForm(TConnection* db, QWidget* parent) : QDialog(parent), m_db(db) {
  setObjectName(QStringLiteral("SaleInteresForm"));
  setWindowTitle(QStringLiteral("Орванта"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  RzLabel1 = new QLabel(QStringLiteral("Внимание: по данному клиенту имеются предыдущие\n"
                                       "продажи с состоянием \"Заинтересованность\" или \"Открыта\""),
                        this);
  RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
  layout->addWidget(RzLabel1);
  tv = new QTableWidget(0, 4, this);
  tv->setObjectName(QStringLiteral("tv"));
  tv->setHorizontalHeaderLabels(
      {QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Сумма"), QStringLiteral("Состояние")});
  tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv->setSelectionBehavior(QAbstractItemView::SelectRows);
  tv->setSelectionMode(QAbstractItemView::SingleSelection);
  tv->verticalHeader()->hide();
  tv->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(tv);
  RzLabel2 = new QLabel(QStringLiteral("Вы можете применить созданную ранее продажу со статусом\n"
                                       "\"Заинтересованность\" (см. список выше) к новому отношению\n"
                                       "с изменением статуса (например на статус \"Открытая продажа\").\n"
                                       "\n"
                                       "Для этого нажмите кнопку \"Продолжить\".\n"
                                       "Для создания новой продажи нажмите кнопку \"Пропустить\"."),
                        this);
  RzLabel2->setObjectName(QStringLiteral("RzLabel2"));
  layout->addWidget(RzLabel2);
  auto* buttons = new QHBoxLayout;
  btnContinue = new QPushButton(QStringLiteral("Продолжить"), this);
  btnSkip = new QPushButton(QStringLiteral("Пропустить"), this);
  buttons->addStretch();
  buttons->addWidget(btnContinue);
  buttons->addWidget(btnSkip);
  layout->addLayout(buttons);
  connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnSkip, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSaleInteresForm::ChooseSale(qint64 clientId, qint64 relationId, const QDate& relationDate) {
  const auto sales = SaleStore::OpenSales(*m_db, clientId);
  if (sales.isEmpty()) return false;
  // The rows must exist before they are filled, as QTableWidget does not place an item outside its
  // current size.
  tv->setRowCount(int(sales.size()));
  for (int r = 0; r < sales.size(); ++r) {
    const auto& s = sales[r];
    const QStringList cells = {QString::number(s.Number), s.Date, Money::Text(s.Summ), s.StatusText};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // The id is stored in all cells of the row, though the code below reads it from column 0
      // only; the visible number is not the id.
      item->setData(Qt::UserRole, s.Id);
      tv->setItem(r, c, item);
    }
  }
  tv->selectRow(0);
  if (exec() != QDialog::Accepted) return false;
  // currentRow() is -1 when no cell is current; the first row is taken then. It exists, because an
  // empty list has returned above.
  const int row = tv->currentRow() < 0 ? 0 : tv->currentRow();
  Tag = int(tv->item(row, 0)->data(Qt::UserRole).toLongLong());
  // The binding is written only after "Продолжить"; closing the window or skipping leaves the
  // database as it was.
  SaleStore::BindToRelation(*m_db, Tag, relationId, relationDate);
  return true;
}
