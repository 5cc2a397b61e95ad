#include "TPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

QWidget* parentWindow() { return QApplication::activeWindow(); }

class TQtPrompter final : public TPrompter {
public:
  void Info(const QString& text) override {
    QMessageBox::information(parentWindow(), Caption(), text);
  }
  void Warning(const QString& text) override {
    QMessageBox::warning(parentWindow(), Caption(), text);
  }
  void Error(const QString& text) override {
    QMessageBox::critical(parentWindow(), Caption(), text);
  }
  bool AskYesNo(const QString& text) override {
    return QMessageBox::question(parentWindow(), Caption(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  bool AskOkCancel(const QString& text) override {
    QMessageBox box(QMessageBox::Information, Caption(), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parentWindow());
    return box.exec() == QMessageBox::Ok;
  }
  int AskYesNoCancel(const QString& text) override {
    const auto answer = QMessageBox::question(
        parentWindow(), Caption(), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) return 1;
    if (answer == QMessageBox::No) return -1;
    return 0;
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
    bool ok = false;
    const QString typed =
        QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = typed;
    return ok;
  }
  QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override {
    return QFileDialog::getOpenFileName(parentWindow(), caption.isEmpty() ? Caption() : caption,
                                        dir, filter);
  }
  QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override {
    return QFileDialog::getSaveFileName(parentWindow(), caption.isEmpty() ? Caption() : caption,
                                        dir, filter);
  }
  QString ExistingDirectory(const QString& caption, const QString& dir) override {
    return QFileDialog::getExistingDirectory(parentWindow(),
                                             caption.isEmpty() ? Caption() : caption, dir);
  }
};

TPrompter*& current() {
  static TPrompter* prompter = nullptr;
  return prompter;
}

}  // namespace

TPrompter& TPrompter::Instance() {
  static TQtPrompter standard;
  return current() ? *current() : standard;
}

void TPrompter::SetInstance(TPrompter* prompter) { current() = prompter; }

QString TPrompter::Caption() { return QStringLiteral("Орванта"); }
