#pragma once
#include <QDialog>
#include <functional>

#include "TDataSet.h"

class TSession;
class QLabel;
class QTableWidget;
class QToolButton;
class TConnection;
class TReportForm;

// "Шаблоны документов": the document templates of DocForms. New templates
// start from ../Reports/template.fr3; system templates are only copied.
class TDocSH : public QDialog {
  Q_OBJECT
public:
  TDocSH(TConnection* db, TSession& session, const QString& programDir, TReportForm* reportForm, QWidget* parent = nullptr);

  QToolButton *RzToolButton8, *RzToolButton15, *RzToolButton18, *RzToolButton19, *RzToolButton16, *RzToolButton17;
  QTableWidget* Grid;
  QLabel* Note;
  TDataSet Query;

  void FormShow();               // reopens the grid
  void RzToolButton8Click();     // new
  void RzToolButton15Click();    // design
  void RzToolButton18Click();    // rename
  void RzToolButton19Click();    // copy
  void RzToolButton16Click();    // delete
  void RzToolButton17Click();    // help
  std::function<void(const QString& topic)> ShowButtonHelp;

  static QString NoteText();

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool mayChange() const;
  bool current(int& row) const;
  qint64 drawIndex();
  bool insertTemplate(const QString& name, const QByteArray& bytes);
  void select(qint64 index);
  QString m_programDir;
  TConnection* m_db;
  TSession& m_session;
  TReportForm* m_reportForm;
  bool m_rightsApplied = false;
};

