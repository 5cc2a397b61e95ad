#pragma once
#include <QDialog>
#include <QStringList>
#include <QVector>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDateEdit;

// The report catalogue "Стандартная аналитика": a category, a report of it
// with its description, and a period. "Выполнить" accepts, "Отмена" and Esc
// reject. The lists are built once; selections and dates stay between openings.
class TStaticAnalisisForm : public QDialog {
  Q_OBJECT
public:
  explicit TStaticAnalisisForm(QWidget* parent = nullptr);

  QListWidget* categories;
  QListWidget* reports;
  QPlainTextEdit* comments;
  TDateEdit* DateA;
  TDateEdit* DateB;
  QPushButton* cxButton1;           // "Выполнить"
  QPushButton* btnDoReportClients;  // "Отмена"

  void FormShow();
  void categoriesClick();
  void reportsClick();
  void FillReports();
  void ShowDescription();

protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  QVector<QStringList> m_names;
  QVector<QStringList> m_descriptions;
};

