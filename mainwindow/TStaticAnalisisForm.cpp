/*
 * Lets the user pick a standard report and a period, and leaves running the report to the caller,
 * who reads the public fields after the dialog is accepted. The first showing selects category 0,
 * and that change of row fills the report list, selects its first report and shows the
 * description. Later showings leave the rows alone, so the previous choice is still there.
 */
#include "TStaticAnalisisForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "StandardReports.h"
#include "TDateEdit.h"

TStaticAnalisisForm::TStaticAnalisisForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("StaticAnalisisForm"));
  setWindowTitle(QStringLiteral("Стандартная аналитика"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  // Names and descriptions are appended in category order, so the row number of a category is also
  // its index in both vectors. Sorting the category list would break that link.
  const QStringList names = StandardReports::CategoryNames();
  for (int c = 0; c < names.size(); ++c) {
    m_names << StandardReports::ReportNames(c);
    m_descriptions << StandardReports::ReportDescriptions(c);
  }

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Категория отчета"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Вид"), this), 0, 1);
  categories = new QListWidget(this);
  categories->setObjectName(QStringLiteral("categories"));
  categories->addItems(names);
  reports = new QListWidget(this);
  reports->setObjectName(QStringLiteral("reports"));
  reports->setMinimumWidth(360);
  grid->addWidget(categories, 1, 0);
  grid->addWidget(reports, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Описание"), this), 2, 0, 1, 2);
  comments = new QPlainTextEdit(this);
  comments->setObjectName(QStringLiteral("comments"));
  comments->setReadOnly(true);
  comments->setMaximumHeight(80);
  grid->addWidget(comments, 3, 0, 1, 2);

  auto* period = new QHBoxLayout;
  period->addWidget(new QLabel(QStringLiteral("За период с"), this));
  DateA = new TDateEdit(this);
  DateA->setObjectName(QStringLiteral("DateA"));
  period->addWidget(DateA);
  period->addWidget(new QLabel(QStringLiteral("по"), this));
  DateB = new TDateEdit(this);
  DateB->setObjectName(QStringLiteral("DateB"));
  period->addWidget(DateB);
  period->addWidget(new QLabel(QStringLiteral("(по дате создания клиента)"), this));
  period->addStretch();
  grid->addLayout(period, 4, 0, 1, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cxButton1 = new QPushButton(QStringLiteral("Выполнить"), this);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  btnDoReportClients = new QPushButton(QStringLiteral("Отмена"), this);
  btnDoReportClients->setObjectName(QStringLiteral("btnDoReportClients"));
  // With autoDefault off, pressing Enter does not click whichever button has the focus;
  // keyReleaseEvent accepts the dialog instead.
  for (QPushButton* b : {cxButton1, btnDoReportClients}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  grid->addLayout(buttons, 5, 0, 1, 2);

  connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnDoReportClients, &QPushButton::clicked, this, &QDialog::reject);
  connect(categories, &QListWidget::itemClicked, this, [this] { categoriesClick(); });
  connect(categories, &QListWidget::currentRowChanged, this, [this] { categoriesClick(); });
  connect(reports, &QListWidget::currentRowChanged, this, [this] { reportsClick(); });
}

void TStaticAnalisisForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TStaticAnalisisForm::FormShow() {
  // The first showing starts at the first category; later ones keep the last choice.
  if (categories->currentRow() < 0) categories->setCurrentRow(0);
  categories->setFocus();
}

// Connected to both itemClicked and currentRowChanged, so it may run twice for one click, with the
// same result. A click on the category that is already current also goes back to its first report.
// The last call is needed for a category without reports, where setCurrentRow(0) changes nothing
// and the old description would stay.
void TStaticAnalisisForm::categoriesClick() {
  FillReports();
  reports->setCurrentRow(0);
  ShowDescription();
}

void TStaticAnalisisForm::reportsClick() { ShowDescription(); }

void TStaticAnalisisForm::FillReports() {
  const int c = categories->currentRow();
  // Clearing and filling would otherwise emit currentRowChanged and show descriptions for passing
  // rows.
  QSignalBlocker block(reports);
  reports->clear();
  if (c >= 0 && c < m_names.size()) reports->addItems(m_names[c]);
}

// currentRow is -1 when nothing is selected, so both indexes are checked at both ends. A report
// that has no matching description leaves the box blank.
void TStaticAnalisisForm::ShowDescription() {
  const int c = categories->currentRow();
  const int r = reports->currentRow();
  if (c >= 0 && c < m_descriptions.size() && r >= 0 && r < m_descriptions[c].size())
    comments->setPlainText(m_descriptions[c][r]);
  else
    comments->clear();
}

void TStaticAnalisisForm::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) reject();
  else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) accept();
  else QDialog::keyReleaseEvent(event);
}
