/*
 * Shows the document templates of the DocForms table in a grid and runs the commands that create,
 * edit, rename, copy and delete them. Grid row r always stands for record r of Query, and the
 * commands rely on that to find their record. A changing command first checks mayChange, then, if
 * it works on an existing template, takes the row from current and moves Query to it. After a
 * change FormShow reads the table again and refills the grid, so that both stay in step.
 */
#include "TDocSH.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "DocNumbering.h"
#include "ApplyRights.h"
#include "Errors.h"
#include "Seams.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TUtility.h"
#include "HelpKey.h"

QString TDocSH::NoteText() {
  return QStringLiteral(
      "Для редактирования \"системного шаблона\" нажмите кнопку \"Копировать шаблон\", внесите свое название "
      "шаблона. Далее выберите созданный новый шаблон в списке и нажмите кнопку \"Редактировать шаблон\".");
}

TDocSH::TDocSH(TConnection* db, TSession& session, const QString& programDir, TReportForm* reportForm,
               QWidget* parent)
    : QDialog(parent), Query(db), m_programDir(programDir), m_db(db), m_session(session), m_reportForm(reportForm) {
  setObjectName(QStringLiteral("DocSH"));
  setWindowTitle(QStringLiteral("Шаблоны документов"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  // Makes one button, stores it in the member passed by reference and connects its click to the
  // handler. The members are unset until this has run for them.
  const auto button = [&](QToolButton*& b, const char* name, const QString& text, void (TDocSH::*slot)()) {
    b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    connect(b, &QToolButton::clicked, this, slot);
  };
  button(RzToolButton8, "RzToolButton8", QStringLiteral("Новый шаблон"), &TDocSH::RzToolButton8Click);
  button(RzToolButton15, "RzToolButton15", QStringLiteral("Редактировать шаблон"), &TDocSH::RzToolButton15Click);
  button(RzToolButton18, "RzToolButton18", QStringLiteral("Переименовать шаблон"), &TDocSH::RzToolButton18Click);
  button(RzToolButton19, "RzToolButton19", QStringLiteral("Копировать шаблон"), &TDocSH::RzToolButton19Click);
  button(RzToolButton16, "RzToolButton16", QStringLiteral("Удалить"), &TDocSH::RzToolButton16Click);
  button(RzToolButton17, "RzToolButton17", QStringLiteral("Справка"), &TDocSH::RzToolButton17Click);
  HelpKey::Set(RzToolButton17, QStringLiteral("TemplateDocs"));
  // Every command stays on the bar: the window is never narrower than it.
  bar->setMinimumWidth(bar->sizeHint().width());
  Grid = new QTableWidget(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setColumnCount(2);
  Grid->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Системный")});
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->verticalHeader()->hide();
  layout->addWidget(Grid, 1);
  Note = new QLabel(NoteText(), this);
  Note->setObjectName(QStringLiteral("Note"));
  Note->setWordWrap(true);
  Note->setAlignment(Qt::AlignCenter);
  Note->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  layout->addWidget(Note);
  resize(640, 480);
}

void TDocSH::showEvent(QShowEvent* event) {
  // The rights are applied once, on the first showing, while the list is read again on each one.
  if (!m_rightsApplied) {
    RoleRights::Apply(this, QStringLiteral("docTemplates"), m_session);
    m_rightsApplied = true;
  }
  FormShow();
  QDialog::showEvent(event);
}

void TDocSH::FormShow() {
  // Read before the grid is resized, since removing rows can move the current one.
  const int keep = Grid->currentRow();
  // The rows are shown in the order the query returns them. Sorting the grid alone would break the
  // match between grid rows and records.
  Query.SQL = QStringLiteral("Select * from DocForms");
  Query.Open();
  Grid->setRowCount(Query.RecordCount());
  const int nameColumn = Query.FieldIndex(QStringLiteral("DocFormName"));
  const int sysColumn = Query.FieldIndex(QStringLiteral("DocFormSys"));
  for (int r = 0; r < Query.RecordCount(); ++r) {
    Grid->setItem(r, 0, new QTableWidgetItem(Query.ValueAt(r, nameColumn).toString()));
    auto* check = new QTableWidgetItem;
    // Without Qt::ItemIsUserCheckable the box shows the system mark but a click does not change
    // it.
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    check->setCheckState(Query.ValueAt(r, sysColumn).toBool() ? Qt::Checked : Qt::Unchecked);
    Grid->setItem(r, 1, check);
  }
  // Keeps the selection near its old place: with row 4 of five deleted, four records remain and
  // row 3 is chosen; with nothing selected before, -1 becomes row 0. An empty table is left out
  // because std::clamp needs a lower bound no greater than the upper.
  if (Query.RecordCount() > 0) Grid->setCurrentCell(std::clamp(keep, 0, Query.RecordCount() - 1), 0);
}

// Templates change only for an administrator or a user with the right; a
// guest changes none, whatever the buttons show.
bool TDocSH::mayChange() const {
  // The guest test comes on top of the others, so a guest session with MayDeleteTemplates set
  // still gets false.
  const TSession& s = m_session;
  return !s.IsGuest() && (s.IsAdmin() || s.MayDeleteTemplates);
}

bool TDocSH::current(int& row) const {
  // The row is set even when the answer is false, and may then be -1, so callers use it only after
  // true.
  row = Grid->currentRow();
  return Query.Active() && row >= 0 && row < Query.RecordCount();
}

// A pseudo-random key in [-2e9, 2e9) not held by another row.
qint64 TDocSH::drawIndex() {
  for (;;) {
    // Negative keys are as good as positive ones. The range fits a signed 32-bit integer, which
    // matters because the edit command passes the key on with toInt().
    const qint64 key = Seams::RandomInt(-2000000000LL, 1999999999LL);
    // An invalid result means that no row holds the key; otherwise the loop draws another.
    if (!m_db->Scalar(QStringLiteral("SELECT 1 FROM DocForms WHERE DocFormIndex = @0"), {key}).isValid()) return key;
  }
}

// The order matters: the new row must be stored and the list read again before select can find its
// key in Query.
bool TDocSH::insertTemplate(const QString& name, const QByteArray& bytes) {
  const qint64 key = drawIndex();
  DocNumbering::AddTemplate(*m_db, key, name, bytes);
  FormShow();
  select(key);
  return true;
}

// Makes the record with this key the current grid row; when no record has it, the selection stays
// as it was.
void TDocSH::select(qint64 index) {
  const int column = Query.FieldIndex(QStringLiteral("DocFormIndex"));
  for (int r = 0; r < Query.RecordCount(); ++r)
    if (Query.ValueAt(r, column).toLongLong() == index) Grid->setCurrentCell(r, 0);
}

void TDocSH::RzToolButton8Click() {
  if (!mayChange()) return;
  QString name;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Новый шаблон документа"),
                                        QStringLiteral("Укажите название шаблона"), name))
    return;
  // The Reports folder lies beside the program's: for "/opt/app/bin" the path becomes
  // "/opt/app/Reports/template.fr3".
  const QString path = QDir::cleanPath(m_programDir + QStringLiteral("/../Reports/template.fr3"));
  QFile blank(path);
  if (!blank.open(QIODevice::ReadOnly)) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
    return;
  }
  insertTemplate(name, blank.readAll());
}

void TDocSH::RzToolButton15Click() {
  int row;
  if (!mayChange() || !current(row)) return;
  // Value, Edit and Delete work on the data set's current record, which does not follow the grid's
  // selection by itself.
  Query.MoveTo(row);
  if (Query.Value(QStringLiteral("DocFormSys")).toBool()) {
    TPrompter::Instance().Info(QStringLiteral("Данный шаблон является системным и его нельзя изменить!"));
    return;
  }
  if (m_reportForm) m_reportForm->DesignDocTemplate(Query.Value(QStringLiteral("DocFormIndex")).toInt());
  // The designer works by key and not through Query, so the list is read again to show what the
  // table now holds.
  FormShow();
}

void TDocSH::RzToolButton18Click() {
  int row;
  if (!mayChange() || !current(row)) return;
  Query.MoveTo(row);
  if (Query.Value(QStringLiteral("DocFormSys")).toBool()) {
    TPrompter::Instance().Info(QStringLiteral("Данный шаблон является системным и его нельзя изменить!"));
    return;
  }
  QString name = Query.Value(QStringLiteral("DocFormName")).toString();
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Переименование шаблона документа"),
                                        QStringLiteral("Укажите название шаблона"), name))
    return;
  // Edit, SetFieldValue and Post change the record that MoveTo made current, so nothing may move
  // Query in between.
  Query.Edit();
  Query.SetFieldValue(QStringLiteral("DocFormName"), name);
  Query.Post();
  FormShow();
}

// There is no test for a system template here: copying leaves the source as it is, and the note
// under the grid sends the user this way to get a template that can be edited. The prompt starts
// from the source's name.
void TDocSH::RzToolButton19Click() {
  int row;
  if (!mayChange() || !current(row)) return;
  Query.MoveTo(row);
  QString name = Query.Value(QStringLiteral("DocFormName")).toString();
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Копирование шаблон документа"),
                                        QStringLiteral("Укажите название шаблона"), name))
    return;
  // The layout passes through the working copy, as a template always does.
  const QByteArray bytes = Query.Value(QStringLiteral("DocFormFile")).toByteArray();
  const QString path = QDir::cleanPath(m_programDir + QStringLiteral("/../Reports/templatecopy.fr3"));
  QSaveFile copy(path);
  // QSaveFile puts the new content in place only on commit, so a short or failed write leaves the
  // previous working copy and ends the command before a row is added.
  if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path));
    return;
  }
  QFile back(path);
  if (!back.open(QIODevice::ReadOnly)) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось прочитать файл ") + QDir::toNativeSeparators(path));
    return;
  }
  insertTemplate(name, back.readAll());
}

void TDocSH::RzToolButton16Click() {
  int row;
  if (!mayChange() || !current(row)) return;
  Query.MoveTo(row);
  if (Query.Value(QStringLiteral("DocFormSys")).toBool()) {
    TPrompter::Instance().Info(QStringLiteral("Данный шаблон является системным и его нельзя удалить!"));
    return;
  }
  // Asked only after the rights and system checks, so the user never confirms a deletion that
  // would then be refused.
  if (!TUtility::Ask(QStringLiteral("Удалить выбранный шаблон?"))) return;
  Query.Delete();
  FormShow();
}

void TDocSH::RzToolButton17Click() {
  // ShowButtonHelp may be unset, and the button then does nothing. The key is the one the
  // constructor attached to this button.
  if (ShowButtonHelp) ShowButtonHelp(HelpKey::Of(RzToolButton17));
}
