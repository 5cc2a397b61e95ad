/*
 * Explains how to share a database folder and lets the user pick the database file, whose path is
 * then stored in the program folder. A picked path goes into two hidden fields, is written out,
 * and only then sets Confirmed. Closing passes through done, which withdraws the confirmation if
 * the path is empty. Choose runs the whole exchange and returns the path as one line.
 */
#include "TfmLanConnect.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "Errors.h"
#include "ProgramFolder.h"
#include "TPrompter.h"

namespace {
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}
}  // namespace

TfmLanConnect::TfmLanConnect(const QString& programDir, QWidget* parent)
    : QDialog(parent), ProgramDir(programDir.isEmpty() ? ProgramFolder::DefaultDir() : programDir) {
  setObjectName(QStringLiteral("fmLanConnect"));
  setWindowTitle(QStringLiteral("Подключение к базе"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);

  auto* step1 = new QGroupBox(QStringLiteral("Шаг 1. Сетевой доступ к базе"), this);
  auto* step1Layout = new QVBoxLayout(step1);
  // The folder as this installation has it (the full version's is likely the same).
  lblShare = wrappedLabel(
      QStringLiteral("(если Вы работаете по сети) Для того, чтобы подключиться к базе данных полной версии "
                     "программы, вначале необходимо открыть полный доступ по сети к папке, в которой "
                     "находится база данных. Для этого на компьютере, где установлена полная версия, "
                     "откройте доступ по сети в папке ") +
          DataFolder(ProgramDir),
      step1);
  lblShare->setObjectName(QStringLiteral("lblShare"));
  step1Layout->addWidget(lblShare);
  layout->addWidget(step1);

  auto* step2 = new QGroupBox(QStringLiteral("Шаг 2. Подключение к базе"), this);
  auto* step2Layout = new QVBoxLayout(step2);
  step2Layout->addWidget(wrappedLabel(
      QStringLiteral("Нажмите на кнопку \"Указать путь к базе данных\" и, в диалоговом окне, зайдите в "
                     "сетевое окружение, затем в папку data на компьютере, где установлена полная версия. "
                     "В этой папке выберите файл TessalyDataBase.ovdb и нажмите кнопку \"Открыть\"."),
      step2));
  btnChoosePath = new QPushButton(QStringLiteral("Указать путь к базе данных"), step2);
  btnChoosePath->setObjectName(QStringLiteral("btnChoosePath"));
  step2Layout->addWidget(btnChoosePath);
  layout->addWidget(step2);

  m = new QPlainTextEdit(this);
  m->setObjectName(QStringLiteral("m"));
  m->setReadOnly(true);
  // This field and Path below are never shown here; they carry the chosen file between the
  // methods.
  m->hide();
  layout->addWidget(m);
  Path = new QLineEdit(this);
  Path->setObjectName(QStringLiteral("Path"));
  Path->hide();
  layout->addWidget(Path);

  connect(btnChoosePath, &QPushButton::clicked, this, &TfmLanConnect::ChoosePathClick);

  resize(520, 320);
  // The size is fixed at the layout's hint but never below 520 by 320, so longer wrapped texts
  // enlarge the window.
  setFixedSize(sizeHint().expandedTo(QSize(520, 320)));
}

QString TfmLanConnect::DataFolder(const QString& programDir) {
  // The path is worked out as text, so the folder need not exist: /opt/app/bin becomes
  // /opt/app/bin/../data and then /opt/app/data. On Windows the separators turn into backslashes.
  return QDir::toNativeSeparators(QDir::cleanPath(QDir(programDir).absoluteFilePath(QStringLiteral("../data"))));
}

void TfmLanConnect::showEvent(QShowEvent* event) {
  // Clears the last result, so a window shown again and closed without a choice does not report
  // the old file.
  Confirmed = false;
  m->clear();
  Path->clear();
  QDialog::showEvent(event);
}

void TfmLanConnect::ChoosePathClick() {
  const QString file = TPrompter::Instance().OpenFileName(
      QString(), ProgramDir, QStringLiteral("База данных \"Орванта\" (*.ovdb)"));
  // An empty name means the file dialog was cancelled; this window stays open.
  if (file.isEmpty()) return;
  m->setPlainText(file);
  Path->setText(file);
  // A file dialog can change the working directory on Windows, so it is set to the program folder.
  // This affects the whole process, not just this window.
  QDir::setCurrent(ProgramDir);
  try {
    ProgramFolder::WritePathFile(ProgramDir, m->toPlainText());
  } catch (const TAppError& e) {
    TPrompter::Instance().Warning(e.Text());
    // With Path empty, done treats a later close as no choice, although the text is still in the
    // other field.
    Path->clear();
    return;
  }
  // Must come before accept, which ends in done while Path is already filled, so the confirmation
  // stands.
  Confirmed = true;
  accept();
}

// Both accept and reject arrive here, which makes it the one place to ensure that Confirmed never
// goes with an empty Path.
void TfmLanConnect::done(int result) {
  if (Path->text().isEmpty()) Confirmed = false;
  QDialog::done(result);
}

QString TfmLanConnect::Choose(const QString& programDir) {
  auto own = std::make_unique<TfmLanConnect>(programDir);
  TfmLanConnect* window = own.get();
  window->exec();
  // Confirmed decides rather than the text, which may remain from a choice that could not be
  // written.
  if (!window->Confirmed) return {};
  // Line breaks are removed because the text comes from a multi-line field and the caller gets a
  // single path.
  return window->m->toPlainText().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}
