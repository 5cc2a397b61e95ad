/*
 * Common base of the lookup windows: it sends the typed text to the suggestion service, shows the
 * answer in rows and passes the row values to a derived class for writing. Derived constructors
 * add the rows. searchClick sets m_found when an answer is usable, and writeFound works only while
 * it is set. m_searching marks a running request, and m_abort asks that request to stop.
 */
#include "TLookupWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ApiKey.h"
#include "CardToolButton.h"
#include "Errors.h"
#include "TLookupClient.h"
#include "ServiceWindows.h"
#include "TPrompter.h"
#include "Tdata.h"

TLookupWindow::TLookupWindow(Suggestions::TLookup lookup, const QString& caption, const QString& prompt,
                             QWidget* parent)
    : QDialog(parent), m_lookup(lookup) {
  setWindowTitle(caption);
  setModal(true);
  resize(560, 600);
  auto* top = new QHBoxLayout;
  Label1 = new QLabel(prompt, this);
  Label1->setObjectName(QStringLiteral("Label1"));
  INNSTR = new QLineEdit(this);
  INNSTR->setObjectName(QStringLiteral("INNSTR"));
  search = MakeToolButton(this, "search", QStringLiteral("Найти"));
  load = MakeToolButton(this, "load", QStringLiteral("Загрузить"));
  RzToolButton1 = MakeToolButton(this, "RzToolButton1", QStringLiteral("Закрыть"));
  top->addWidget(Label1);
  top->addWidget(INNSTR, 1);
  top->addWidget(search);
  top->addWidget(load);
  top->addWidget(RzToolButton1);

  cxVerticalGrid1 = new TPropertyGrid(this);
  cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
  cxVerticalGrid1->SetHeaderWidth(178);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setWordWrap(true);
  Label2->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  Label2->setText(QStringLiteral("Данные загружаются из сервиса подсказок DaData. Ключ API своей учетной записи "
                                 "этого сервиса можно указать в файле настроек \"apidata.ini\" (") +
                  ApiKey::FilePath() + QStringLiteral(") в параметре \"DadataAPIKey\"."));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setMaximumHeight(120);

  waitPanel = new QWidget(this);
  waitPanel->setObjectName(QStringLiteral("waitPanel"));
  const TWaitLine line = MakeWaitLine(waitPanel, QStringLiteral("Идёт запрос к сервису подсказок..."), "cancelSearch");
  waitLabel = line.Label;
  waitBar = line.Bar;
  cancelSearch = line.Cancel;
  waitPanel->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(waitPanel);
  layout->addWidget(cxVerticalGrid1, 1);
  layout->addWidget(Label2);
  layout->addWidget(Memo1);

  connect(search, &QToolButton::clicked, this, [this] { searchClick(); });
  connect(load, &QToolButton::clicked, this, [this] { loadClick(); });
  connect(RzToolButton1, &QToolButton::clicked, this, [this] { RzToolButton1Click(); });
  connect(cancelSearch, &QPushButton::clicked, this, [this] { cancelSearchClick(); });
  // Enter goes through the button, so it does nothing while the button is disabled during a
  // search.
  connect(INNSTR, &QLineEdit::returnPressed, search, &QToolButton::click);
}

TLookupWindow::~TLookupWindow() = default;

QString TLookupWindow::ServiceKey() { return ApiKey::ReadDadataKey(); }

TPropertyRow* TLookupWindow::addRow(const QString& name, const QString& caption, TEditorKind kind,
                                    TPropertyRow* category) {
  TPropertyRow* row = cxVerticalGrid1->AddRow(name, caption, kind, category);
  if (kind == TEditorKind::Memo) row->SetMemoHeight(44);
  return row;
}

TConnection& TLookupWindow::db() const { return *Connection; }

// A value goes to the row of the same name, as f_BIK does in the bank window; one without a row is
// kept in Values, so rowValues still returns data the window does not show. Rows not named in the
// argument keep their text.
void TLookupWindow::showValues(const Suggestions::TValues& values) {
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    if (TPropertyRow* row = cxVerticalGrid1->Row(it.key())) row->SetValue(it.value());
    else Values.insert(it.key(), it.value());
  }
}

Suggestions::TValues TLookupWindow::rowValues() {
  // Takes in text still being typed in a cell, so that the result includes it.
  cxVerticalGrid1->CommitEdit();
  Suggestions::TValues values = Values;
  // Row text replaces a Values entry of the same name, so the user's corrections win.
  for (TPropertyRow* row : cxVerticalGrid1->Rows())
    if (!row->IsCategory()) values.insert(row->objectName(), row->Text());
  return values;
}

void TLookupWindow::clearValues() { showValues(Suggestions::EmptyValues(m_lookup)); }

void TLookupWindow::searchClick() {
  // Events are still handled while a request runs, so a second call could arrive before the first
  // has finished.
  if (m_searching) return;
  // Dropped before the request, so a cancelled or failed search leaves nothing from the earlier
  // one to load.
  m_found = false;
  clearValues();
  Memo1->setVisible(false);
  TLookupClient client;
  client.BaseUrl = ApiKey::ReadDadataBaseUrl();
  client.Key = ServiceKey();
  client.ConnectTimeoutMs = ConnectTimeoutMs;
  client.TimeoutMs = TimeoutMs;
  client.Abort = &m_abort;
  const QString query = INNSTR->text();
  const Suggestions::TLookup lookup = m_lookup;
  Suggestions::TValues values;
  Suggestions::TSearchResult result;

  // The request runs on its own thread; this one keeps drawing the window and
  // answers «Отмена» until the request ends.
  m_abort = false;
  m_searching = true;
  for (QWidget* w : std::initializer_list<QWidget*>{search, load, INNSTR}) w->setEnabled(false);
  waitPanel->show();
  // The lambda fills the locals result and values by reference, which works because this call
  // returns only after the request has ended. The query was read from the edit beforehand, so the
  // worker touches no widget.
  RunWhileWindowsDraw([&] { result = Suggestions::Search(client, lookup, query, values); });
  waitPanel->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{search, load, INNSTR}) w->setEnabled(true);
  m_searching = false;

  if (result.Cancelled) return;  // the user stopped it: nothing to tell
  Memo1->setPlainText(result.Memo);
  showValues(values);
  // Rows may be filled after another kind of answer too, but loading then does nothing.
  m_found = result.Answer == Suggestions::TAnswer::Found;
  if (result.Answer == Suggestions::TAnswer::Unusable) Memo1->setVisible(true);
  if (!result.Message.isEmpty()) TPrompter::Instance().Info(result.Message);
}

void TLookupWindow::cancelSearchClick() {
  // This only raises the flag; searchClick finishes once the request has returned, and clears the
  // flag before the next one.
  if (m_searching) m_abort = true;
}

// QDialog also calls this for Escape and the close box, so closing the window stops a running
// request. searchClick is then still on the stack, and the window must exist until it returns.
void TLookupWindow::reject() {
  cancelSearchClick();
  QDialog::reject();
}

// On a TAppError the rows and m_found stay, so the user can correct a value and load again.
// Success clears both, so a second click writes nothing until a new search finds something. Other
// exceptions pass on to the caller.
void TLookupWindow::writeFound(const std::function<void(const Suggestions::TValues&)>& write) {
  if (!m_found) return;  // nothing found since the window was made or the last load
  try {
    write(rowValues());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  }
  TPrompter::Instance().Info(Suggestions::kLoaded);
  clearValues();
  m_found = false;
}
