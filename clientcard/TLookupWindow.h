#pragma once
#include <QDialog>
#include <atomic>
#include <functional>

#include "Suggestions.h"
#include "TPropertyGrid.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TConnection;

// What the company, bank and address lookup windows share: the search edit,
// the buttons "Найти", "Загрузить" and "Закрыть", the grid of found values,
// the notice about the service and the memo with the raw answer. A search
// asks the suggestions service (key and base address from apidata.ini) on a
// thread of its own while the window shows the wait line with «Отмена», and
// puts what it found into the rows; a load works only on a found answer.
class TLookupWindow : public QDialog {
  Q_OBJECT
public:
  ~TLookupWindow() override;

  QLabel* Label1;
  QLineEdit* INNSTR;
  QToolButton* search;
  QToolButton* load;
  QToolButton* RzToolButton1;
  TPropertyGrid* cxVerticalGrid1;
  QLabel* Label2;
  QPlainTextEdit* Memo1;
  // The wait line of a running search: its text, a busy bar and «Отмена».
  QWidget* waitPanel;
  QLabel* waitLabel;
  QProgressBar* waitBar;
  QPushButton* cancelSearch;

  // The database the loads write to; none: the data module's.
  TConnection* Connection = nullptr;
  // Time-outs of one request.
  int ConnectTimeoutMs = 10000;
  int TimeoutMs = 30000;

  // The key of the service: the main window's copy, read at start.
  static QString ServiceKey();
  // Runs the search (the button "Найти", Enter in the search edit). The
  // window keeps answering meanwhile; the call returns when the search ended.
  virtual void searchClick();
  // «Отмена» of the wait line: the running search ends without an answer.
  void cancelSearchClick();
  bool Searching() const { return m_searching; }
  // Closing the window (Esc, "Закрыть") also ends a running search.
  void reject() override;
  virtual void loadClick() = 0;
  void RzToolButton1Click() { reject(); }

protected:
  TLookupWindow(Suggestions::TLookup lookup, const QString& caption, const QString& prompt, QWidget* parent);
  TPropertyRow* addRow(const QString& name, const QString& caption, TEditorKind kind = TEditorKind::Line,
                       TPropertyRow* category = nullptr);
  TConnection& db() const;
  // Puts values into the rows of the same names; the rest are kept in Values.
  void showValues(const Suggestions::TValues& values);
  // The rows as they stand (typed text committed), with the kept values.
  Suggestions::TValues rowValues();
  // Every row and kept value emptied.
  void clearValues();
  // A load of what the last search found: nothing without a found answer; a
  // failure of write is shown; else "Данные загружены!" and the rows are emptied.
  void writeFound(const std::function<void(const Suggestions::TValues&)>& write);

  Suggestions::TLookup m_lookup;
  // Values that no row shows (the company's address parts).
  Suggestions::TValues Values;
  // The last search found something that has not been loaded yet.
  bool m_found = false;

private:
  std::atomic<bool> m_abort{false};
  bool m_searching = false;
};
