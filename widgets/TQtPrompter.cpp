/*
 * Puts the program's messages, questions, text input and file dialogs on screen with Qt widgets.
 * Install() registers one shared instance with TPrompter. Message boxes go through showBox(),
 * which blocks until the box closes and returns the button, and the public methods turn that into
 * a bool or a small int. parentWindow() picks the window for boxes and dialogs alike. File dialogs
 * return an empty path when the user cancels.
 */
#include "TQtPrompter.h"

#include <QStandardPaths>

#include <QDir>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

namespace {

// The owner's window when one is set and shown, else the active window.
QWidget* parentWindow() {
  // The cast gives null for no owner as well as for an owner that is not a widget. An owner inside
  // a form yields the form itself, through window().
  if (auto* owner = qobject_cast<QWidget*>(TPrompter::Owner()); owner && owner->isVisible()) return owner->window();
  return QApplication::activeWindow();
}

// A box over its parent; over a window that stays on top, it stays on top too,
// or it would open behind that window.
int showBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton byDefault = QMessageBox::NoButton) {
  QWidget* parent = parentWindow();
  QMessageBox box(icon, caption, text, buttons, parent);
  if (byDefault != QMessageBox::NoButton) box.setDefaultButton(byDefault);
  if (parent && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box.exec();
}

}  // namespace

void TQtPrompter::Install() {
  // A function-local static lives on after Install() returns, so the pointer given to SetDefault()
  // does not dangle. Calling Install() again registers the same object.
  static TQtPrompter prompter;
  TPrompter::SetDefault(&prompter);
}

void TQtPrompter::Info(const QString& text) {
  showBox(QMessageBox::Information, Caption(), text, QMessageBox::Ok);
}

void TQtPrompter::Warning(const QString& text) {
  showBox(QMessageBox::Warning, Caption(), text, QMessageBox::Ok);
}

void TQtPrompter::Error(const QString& text) {
  showBox(QMessageBox::Critical, Caption(), text, QMessageBox::Ok);
}

bool TQtPrompter::AskYesNo(const QString& text, const QString& caption) {
  // A question under a caption of its own is asked without an icon.
  if (!caption.isEmpty()) return showBox(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  return showBox(QMessageBox::Question, Caption(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TQtPrompter::AskOkCancel(const QString& text) {
  return showBox(QMessageBox::Information, Caption(), text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

int TQtPrompter::AskYesNoCancel(const QString& text) {
  const int answer = showBox(QMessageBox::Question, Caption(), text,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return 1;
  if (answer == QMessageBox::No) return -1;
  // Cancel, which is also what QMessageBox reports when the box is closed with Escape.
  return 0;
}

// value is both the initial text and the result, and a cancelled query leaves it untouched. An
// accepted empty text still returns true, so callers test for that themselves.
bool TQtPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  QInputDialog box(parentWindow());
  box.setWindowTitle(caption);
  box.setLabelText(prompt);
  box.setTextValue(value);
  // Wide enough for its caption, its prompt and the value, not Qt's narrow default.
  const QFontMetrics fm(box.font());
  // A caption of 300 pixels, a prompt of 200 and a value of 100 give max(460, 240, 160, 360) =
  // 460.
  const int text = std::max({fm.horizontalAdvance(caption) + 160, fm.horizontalAdvance(prompt) + 40,
                             fm.horizontalAdvance(value) + 60, 360});
  const QScreen* screen = box.screen();
  // A long value cannot push the box past four fifths of the screen: 1920 available pixels allow
  // 1536.
  const int widest = screen ? screen->availableGeometry().width() * 4 / 5 : text;
  box.resize(std::min(text, widest), box.sizeHint().height());
  if (box.exec() != QDialog::Accepted) return false;
  value = box.textValue();
  return true;
}

QString TQtPrompter::OpenFileName(const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getOpenFileName(parentWindow(), caption.isEmpty() ? Caption() : caption,
                                      dir, filter);
}

QString TQtPrompter::SaveStart(const QString& proposed) {
  if (!proposed.isEmpty() && QDir::isAbsolutePath(proposed)) return proposed;
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // An empty path would make QDir below mean the current directory.
  if (documents.isEmpty()) documents = QDir::homePath();
  return proposed.isEmpty() ? documents : QDir(documents).filePath(proposed);
}

QString TQtPrompter::SaveFileName(const QString& caption, const QString& dir, const QString& filter) {
  return QFileDialog::getSaveFileName(parentWindow(), caption.isEmpty() ? Caption() : caption,
                                      SaveStart(dir), filter);
}

QString TQtPrompter::SaveFileNameNoReplaceQuestion(const QString& caption, const QString& dir,
                                                   const QString& filter) {
  // The dialog returns an existing file's path without asking, so the caller has to deal with the
  // overwrite.
  return QFileDialog::getSaveFileName(parentWindow(), caption.isEmpty() ? Caption() : caption, SaveStart(dir), filter,
                                      nullptr, QFileDialog::DontConfirmOverwrite);
}

QString TQtPrompter::ExistingDirectory(const QString& caption, const QString& dir) {
  return QFileDialog::getExistingDirectory(parentWindow(),
                                           caption.isEmpty() ? Caption() : caption, dir);
}
