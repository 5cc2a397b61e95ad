/*
 * Builds a scrolling form of captioned editors grouped under collapsible categories, and keeps
 * what the user types apart from each row's committed value. Values set by code pass through
 * normalized(), which brings them to the type of the row's kind, and showValue() puts them into
 * the editor. Typing only marks the row dirty and is announced; Commit() then reads the editor,
 * asks the row's and then the grid's validate handlers, stores the result and signals a real
 * change. The flag m_loading keeps fills by code from counting as typing, and m_committing keeps a
 * commit from starting inside itself. The grid holds its rows in one flat list in display order,
 * and each row's chain of m_category pointers gives the nesting.
 */
#include "TPropertyGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "DecimalRound.h"
#include "FileOpener.h"
#include "TDateEdit.h"
#include "TNumberLine.h"
#include "TPrompter.h"

namespace {

// A drop-down whose list is filled by its row each time it opens, and which
// opens no list while its row is read-only.
class TRowCombo : public QComboBox {
public:
  TRowCombo(TPropertyRow* row, QWidget* parent) : QComboBox(parent), m_row(row) {}
  void showPopup() override {
    if (m_row->IsEffectivelyReadOnly()) return;
    // Refilled before the base class opens the list, so the popup shows the current items.
    // SetItems() keeps the text in the editor and does not mark the row as edited.
    m_row->RefreshItems();
    QComboBox::showPopup();
  }

private:
  TPropertyRow* m_row;
};

// Tells where Enter finishes the edit; in a memo Enter has to stay a line break.
bool isSingleLine(TEditorKind kind) {
  return kind != TEditorKind::Memo && kind != TEditorKind::Category;
}

bool isCombo(TEditorKind kind) { return kind == TEditorKind::FixedCombo || kind == TEditorKind::EditCombo; }

// The kinds whose committed value is a QString. SetKind() uses this to decide when a value has to
// travel as text.
bool isTextKind(TEditorKind kind) {
  return kind == TEditorKind::Line || kind == TEditorKind::Memo || kind == TEditorKind::Link || isCombo(kind);
}

QString formatNumber(double value, int decimals) {
  if (decimals >= 0) return DecimalRound::Fixed(value, decimals);
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. The 'g' format
  // also drops trailing zeros, so 5.0 shows as 5.
  return QString::number(value, 'g', 15);
}

// Two committed values are the same for the purpose of "value changed".
bool sameValue(const QVariant& a, const QVariant& b) {
  // Two empty values are equal, and an empty value differs from any real one, so a number going
  // from empty to 0 counts as a change.
  if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
  return a == b;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPropertyRow

TPropertyRow::TPropertyRow(TPropertyGrid* grid, const QString& name, const QString& caption, TEditorKind kind,
                           TPropertyRow* category)
    : QWidget(nullptr), m_grid(grid), m_kind(kind), m_category(category) {
  // Each kind starts with the same empty value that normalized() gives it. Numbers stay invalid,
  // which means empty. A text row left invalid would report a change on a commit of an empty text,
  // because an invalid value differs from an empty string.
  switch (kind) {
    case TEditorKind::Date:
      m_value = QVariant(QDate());
      break;
    case TEditorKind::Time:
      m_value = QVariant(QTime(0, 0));
      break;
    case TEditorKind::Number:
    case TEditorKind::Money:
    case TEditorKind::Category:
      break;
    default:
      m_value = QVariant(QString());
  }
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  m_caption = new QLabel(caption, this);
  m_caption->setObjectName(name + QStringLiteral("Caption"));
  if (IsCategory()) {
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_caption->setAutoFillBackground(true);
    QPalette p = m_caption->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Mid));
    m_caption->setPalette(p);
    m_caption->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_caption, 1);
    setCursor(Qt::PointingHandCursor);
  } else {
    m_caption->setFixedWidth(grid->CaptionWidth());
    // Rows in a category are indented by one fixed step, however deep the category lies.
    m_caption->setContentsMargins(category ? 14 : 4, 0, 4, 0);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);
    m_valueBox = new QBoxLayout(QBoxLayout::LeftToRight);
    m_valueBox->setSpacing(1);
    layout->addLayout(m_valueBox, 1);
    // Comes last because the editor is inserted into m_valueBox, which must exist by then.
    buildEditor();
  }
}

bool TPropertyRow::comboFixed() const { return m_kind == TEditorKind::FixedCombo; }

// Creates the widget for m_kind, connects it to editorEdited() and puts it in the row. Both the
// constructor and SetKind() use it, so m_kind, m_value and m_dirty must be final before the call:
// the closing steps apply the read-only state and show the value.
void TPropertyRow::buildEditor() {
  QWidget* editor = nullptr;
  switch (m_kind) {
    case TEditorKind::Category:
      return;
    case TEditorKind::Line:
    case TEditorKind::Link:
    case TEditorKind::Number:
    case TEditorKind::Money: {
      // A number takes "," and "." and group blanks; a character it cannot
      // take is refused with a word beside the row.
      auto* e = m_kind == TEditorKind::Number || m_kind == TEditorKind::Money ? new TNumberLine({}, this)
                                                                              : new QLineEdit(this);
      if (m_kind == TEditorKind::Link) {
        QAction* open = e->addAction(style()->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
        open->setObjectName(QStringLiteral("openLinkAction"));
        open->setToolTip(QStringLiteral("Открыть"));
        connect(open, &QAction::triggered, this, [this] { OpenLink(); });
      }
      connect(e, &QLineEdit::textChanged, this, [this] { editorEdited(); });
      editor = e;
      break;
    }
    case TEditorKind::Memo: {
      auto* e = new QPlainTextEdit(this);
      e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      // Tab goes on to the next editor, which also commits the memo, instead of typing a tab
      // character.
      e->setTabChangesFocus(true);
      e->setFixedHeight(m_memoHeight);
      connect(e, &QPlainTextEdit::textChanged, this, [this] { editorEdited(); });
      editor = e;
      break;
    }
    case TEditorKind::FixedCombo:
    case TEditorKind::EditCombo: {
      auto* c = new TRowCombo(this, this);
      c->setEditable(true);
      c->setInsertPolicy(QComboBox::NoInsert);
      // The default completer of an editable combo would finish typed text with a list item;
      // without it the text stays as typed.
      c->setCompleter(nullptr);
      c->addItems(m_items);
      // Adding items to an empty combo selects the first one. The selection is cleared before the
      // signals are connected, so none of this counts as an edit.
      c->setCurrentIndex(-1);
      // Clicks on the text land on the inner line edit, not on the combo, so it needs the filter
      // as well. Focus and keys are handled on the combo itself.
      c->lineEdit()->installEventFilter(this);
      connect(c, &QComboBox::currentTextChanged, this, [this] { editorEdited(); });
      // A pick from the list is a finished edit.
      connect(c, qOverload<int>(&QComboBox::activated), this, [this] {
        if (!m_loading) Commit();
      });
      editor = c;
      break;
    }
    case TEditorKind::Date: {
      auto* e = new TDateEdit(this);
      connect(e, &QLineEdit::textChanged, this, [this] { editorEdited(); });
      // A pick in the calendar is a finished edit.
      connect(e, &TDateEdit::valueChanged, this, [this] {
        if (!m_loading && !m_committing) Commit();
      });
      editor = e;
      break;
    }
    case TEditorKind::Time: {
      auto* e = new QTimeEdit(this);
      e->setDisplayFormat(QStringLiteral("HH:mm"));
      connect(e, &QTimeEdit::timeChanged, this, [this] { editorEdited(); });
      editor = e;
      break;
    }
  }
  editor->setObjectName(objectName() + QStringLiteral("Editor"));
  editor->installEventFilter(this);
  m_editor = editor;
  // Slot 0 keeps the editor ahead of the buttons when SetKind() builds a new one in a row that
  // already has some.
  m_valueBox->insertWidget(0, editor, 1);
  if (isCombo(m_kind)) static_cast<QComboBox*>(editor)->lineEdit()->setReadOnly(comboFixed());
  applyReadOnly();
  showValue();
}

QString TPropertyRow::Caption() const { return m_caption->text(); }
void TPropertyRow::SetCaption(const QString& caption) { m_caption->setText(caption); }

// Turns any input into the type the row's kind stores. SetValue(), EditorValue() and Commit() all
// go through it, so m_value can be read without checking its type. Input that does not convert
// becomes the kind's empty value: a null date, 00:00 or an invalid variant for numbers.
QVariant TPropertyRow::normalized(const QVariant& value) const {
  switch (m_kind) {
    case TEditorKind::Category:
      return {};
    case TEditorKind::Date: {
      if (!value.isValid() || value.isNull()) return QVariant(QDate());
      if (value.typeId() == QMetaType::QDate) return QVariant(value.toDate().isValid() ? value.toDate() : QDate());
      if (value.typeId() == QMetaType::QDateTime) return QVariant(value.toDateTime().date());
      const QString t = value.toString().trimmed();
      QDate d = TDateEdit::parse(t);
      // Only the first ten characters are read as ISO, so a timestamp such as "2024-03-05T10:30"
      // gives 5 March 2024.
      if (d.isNull()) d = QDate::fromString(t.left(10), Qt::ISODate);
      return QVariant(d.isValid() ? d : QDate());
    }
    case TEditorKind::Time: {
      if (!value.isValid() || value.isNull()) return QVariant(QTime(0, 0));
      if (value.typeId() == QMetaType::QTime) return value;
      if (value.typeId() == QMetaType::QDateTime) return QVariant(value.toDateTime().time());
      const QString t = value.toString().trimmed();
      // "9:05" matches here and "9:05:30" in the second try; any other text becomes 00:00.
      QTime tm = QTime::fromString(t, QStringLiteral("H:mm"));
      if (!tm.isValid()) tm = QTime::fromString(t, QStringLiteral("H:mm:ss"));
      return QVariant(tm.isValid() ? tm : QTime(0, 0));
    }
    case TEditorKind::Number:
    case TEditorKind::Money: {
      if (!value.isValid() || value.isNull()) return {};
      double d = 0;
      if (value.typeId() == QMetaType::QString) {
        if (value.toString().trimmed().isEmpty()) return {};
        // Texts take the same path as typed numbers, so "1 234,5" works here too; QVariant's own
        // conversion would fail on the blank and the comma.
        if (!TPropertyGrid::ParseNumber(value.toString(), d)) return {};
      } else {
        bool ok = false;
        d = value.toDouble(&ok);
        if (!ok) return {};
      }
      // The stored value is rounded, not just its display, so Value() and Text() agree. With one
      // decimal, 2.34 is stored as 2.3.
      if (m_kind == TEditorKind::Money) d = DecimalRound::MoneyHundredths(d);
      else if (m_decimals >= 0) d = DecimalRound::Rounded(d, m_decimals);
      return QVariant(d);
    }
    default:
      if (!value.isValid() || value.isNull()) return QVariant(QString());
      // A date in a text row is written the way date rows show it, not in the ISO form QVariant
      // would produce.
      if (value.typeId() == QMetaType::QDate) return QVariant(value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
      return QVariant(value.toString());
  }
}

// Works from the committed value, so text still being typed does not appear here; use
// EditorValue() for that.
QString TPropertyRow::Text() const {
  switch (m_kind) {
    case TEditorKind::Date: {
      const QDate d = m_value.toDate();
      return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    case TEditorKind::Time:
      return m_value.toTime().toString(QStringLiteral("HH:mm"));
    case TEditorKind::Number:
      return m_value.isValid() ? formatNumber(m_value.toDouble(), m_decimals) : QString();
    case TEditorKind::Money:
      // Without the group blanks the editor shows: 1234.5 gives "1234.50" here.
      return m_value.isValid() ? formatNumber(m_value.toDouble(), 2) : QString();
    case TEditorKind::Category:
      return {};
    default:
      return m_value.toString();
  }
}

// Drops any uncommitted typing and asks no validate handler.
void TPropertyRow::SetValue(const QVariant& value) {
  m_value = normalized(value);
  m_dirty = false;
  showValue();
}

void TPropertyRow::showValue() {
  if (!m_editor) return;
  // The setters below fire the same change signals as typing does. While the flag is set
  // editorEdited() ignores them; otherwise every fill would mark the row dirty and emit changed().
  m_loading = true;
  switch (m_kind) {
    case TEditorKind::Line:
    case TEditorKind::Link:
      static_cast<QLineEdit*>(m_editor)->setText(m_value.toString());
      break;
    case TEditorKind::Number:
      static_cast<QLineEdit*>(m_editor)->setText(Text());
      break;
    case TEditorKind::Money:
      static_cast<QLineEdit*>(m_editor)->setText(m_value.isValid() ? TPropertyGrid::FormatMoney(m_value.toDouble())
                                                                  : QString());
      break;
    case TEditorKind::Memo: {
      auto* e = static_cast<QPlainTextEdit*>(m_editor);
      // Setting equal text again would still reset the cursor and the undo history.
      if (e->toPlainText() != m_value.toString()) e->setPlainText(m_value.toString());
      break;
    }
    case TEditorKind::FixedCombo:
    case TEditorKind::EditCombo: {
      auto* c = static_cast<QComboBox*>(m_editor);
      // A value that is not among the items gives index -1, and setEditText() shows it all the
      // same. The index has to be set first, because setting it replaces the edit text.
      const int index = c->findText(m_value.toString(), Qt::MatchExactly);
      c->setCurrentIndex(index);
      c->setEditText(m_value.toString());
      break;
    }
    case TEditorKind::Date:
      static_cast<TDateEdit*>(m_editor)->setValue(m_value.toDate());
      break;
    case TEditorKind::Time:
      static_cast<QTimeEdit*>(m_editor)->setTime(m_value.toTime());
      break;
    case TEditorKind::Category:
      break;
  }
  m_loading = false;
}

// Reads the editor without committing or changing anything. The result is already normalized, so a
// money row holding "5" gives 5.0 as a double.
QVariant TPropertyRow::EditorValue() const {
  if (!m_editor) return {};
  switch (m_kind) {
    case TEditorKind::Line:
    case TEditorKind::Link:
      return normalized(static_cast<QLineEdit*>(m_editor)->text());
    case TEditorKind::Number:
    case TEditorKind::Money: {
      const QString t = static_cast<QLineEdit*>(m_editor)->text();
      double d = 0;
      // Clearing the editor empties the row, unlike text that cannot be read as a number.
      if (t.trimmed().isEmpty()) return {};
      if (!TPropertyGrid::ParseNumber(t, d)) return m_value;  // not a number: the value stays
      return normalized(d);
    }
    case TEditorKind::Memo:
      return normalized(static_cast<QPlainTextEdit*>(m_editor)->toPlainText());
    case TEditorKind::FixedCombo:
    case TEditorKind::EditCombo:
      return normalized(static_cast<QComboBox*>(m_editor)->currentText());
    case TEditorKind::Date:
      // A text that is no date leaves the row empty.
      return normalized(TDateEdit::parse(static_cast<TDateEdit*>(m_editor)->text()));
    case TEditorKind::Time:
      return normalized(static_cast<QTimeEdit*>(m_editor)->time());
    case TEditorKind::Category:
      break;
  }
  return {};
}

// The common end of the editors' change signals. The committed value stays untouched, and m_dirty
// is set before the signals go out, so their handlers already see IsModified() as true.
void TPropertyRow::editorEdited() {
  if (m_loading || m_committing) return;
  m_dirty = true;
  emit changed();
  emit m_grid->changed(this);
}

// Takes over the editor's content. The result is true when there was nothing to commit and false
// only when a handler refused the value.
bool TPropertyRow::Commit() {
  if (!m_editor || m_committing) return true;
  if (!m_dirty) return true;
  // A handler may move the focus, and the FocusOut would call Commit() again; the flag makes that
  // inner call return at once.
  m_committing = true;
  TPropertyValidation v;
  v.Value = EditorValue();
  emit validate(&v);
  // The grid's handlers run only when the row's own have accepted, and they get the same object,
  // so they see a Value the row's handlers have changed.
  if (v.Accept) emit m_grid->validate(this, &v);
  if (!v.Accept) {
    // The row is put back in order before the warning appears. If the warning takes the focus, the
    // commit that follows finds nothing dirty and does not ask the handlers a second time.
    m_dirty = false;
    showValue();
    m_committing = false;
    if (!v.Error.isEmpty()) TPrompter::Instance().Warning(v.Error);
    return false;
  }
  // A handler may have put another type into Value, for instance a string in a date row, so it is
  // normalized again.
  const QVariant newValue = normalized(v.Value);
  // Compared before m_value is overwritten. Typing "5,0" over 5 gives an equal number: the editor
  // is redrawn as "5" and no valueChanged follows.
  const bool differs = !sameValue(newValue, m_value);
  m_value = newValue;
  m_dirty = false;
  showValue();
  m_committing = false;
  // Signalled last, with both flags cleared and the new value stored, so a handler can read the
  // row or call SetValue() on it.
  if (differs) {
    emit valueChanged();
    emit m_grid->valueChanged(this);
  }
  return true;
}

void TPropertyRow::Revert() {
  m_dirty = false;
  showValue();
}

bool TPropertyRow::IsEffectivelyReadOnly() const { return m_readOnly || m_grid->IsReadOnly(); }

void TPropertyRow::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  applyReadOnly();
}

// Brings the editor in line with the row's and the grid's switches together, so it has to run
// after either of them changes and after a new editor is built.
void TPropertyRow::applyReadOnly() {
  if (!m_editor) return;
  const bool ro = IsEffectivelyReadOnly();
  switch (m_kind) {
    case TEditorKind::Line:
    case TEditorKind::Link:
    case TEditorKind::Number:
    case TEditorKind::Money:
    case TEditorKind::Date:
      static_cast<QLineEdit*>(m_editor)->setReadOnly(ro);
      break;
    case TEditorKind::Memo:
      static_cast<QPlainTextEdit*>(m_editor)->setReadOnly(ro);
      break;
    case TEditorKind::FixedCombo:
    case TEditorKind::EditCombo:
      // Typing into a FixedCombo stays blocked even when the row is writable. The list of a
      // read-only row is held shut by TRowCombo::showPopup().
      static_cast<QComboBox*>(m_editor)->lineEdit()->setReadOnly(ro || comboFixed());
      break;
    case TEditorKind::Time:
      static_cast<QTimeEdit*>(m_editor)->setReadOnly(ro);
      break;
    case TEditorKind::Category:
      break;
  }
  // Drop what was typed: a read-only row shows its value.
  if (ro && m_dirty) Revert();
}

void TPropertyRow::SetRowVisible(bool visible) {
  m_hidden = !visible;
  applyVisibility();
}

// A row shows only if it is not hidden itself and each category above it is visible and expanded.
// m_hidden records just the row's own switch, so expanding a category does not reveal rows hidden
// through SetRowVisible().
void TPropertyRow::applyVisibility() {
  bool shown = !m_hidden;
  for (TPropertyRow* c = m_category; c && shown; c = c->m_category)
    shown = !c->m_hidden && c->m_expanded;
  setVisible(shown);
}

void TPropertyRow::SetExpanded(bool expanded) {
  m_expanded = expanded;
  // Looks up the whole chain of each row, so rows in nested categories are updated too. Each one
  // works out its visibility afresh, so an inner category that is collapsed keeps its rows hidden.
  for (TPropertyRow* r : m_grid->m_rows)
    for (TPropertyRow* c = r->m_category; c; c = c->m_category)
      if (c == this) {
        r->applyVisibility();
        break;
      }
}

void TPropertyRow::mousePressEvent(QMouseEvent* event) {
  if (IsCategory() && event->button() == Qt::LeftButton) {
    SetExpanded(!m_expanded);
    return;
  }
  QWidget::mousePressEvent(event);
}

void TPropertyRow::SetItems(const QStringList& items) {
  // Kept for every kind, so a row turned into a combo later gets its items from buildEditor().
  m_items = items;
  if (!isCombo(m_kind) || !m_editor) return;
  auto* c = static_cast<QComboBox*>(m_editor);
  const QString text = c->currentText();
  // Clearing the list also wipes the text, which is put back below. Under m_loading this is not
  // taken for typing, and the old state is restored so that a call made during a fill does not end
  // the loading early.
  const bool wasLoading = m_loading;
  m_loading = true;
  c->clear();
  c->addItems(items);
  c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
  c->setEditText(text);
  m_loading = wasLoading;
}

QStringList TPropertyRow::Items() const { return m_items; }

void TPropertyRow::RefreshItems() {
  if (m_itemsSource) SetItems(m_itemsSource());
}

void TPropertyRow::SetMemoHeight(int height) {
  m_memoHeight = height;
  if (m_kind == TEditorKind::Memo && m_editor) m_editor->setFixedHeight(height);
}

// Rebuilds the editor for another kind and carries over the committed value; uncommitted typing is
// lost, except in a switch between the two combo kinds. Calls to or from Category, or to the same
// kind, do nothing.
void TPropertyRow::SetKind(TEditorKind kind) {
  if (kind == m_kind || IsCategory() || kind == TEditorKind::Category) return;
  if (isCombo(kind) && isCombo(m_kind)) {
    m_kind = kind;
    applyReadOnly();
    return;
  }
  // Keep what converts: texts stay texts, a date or number becomes its text.
  QVariant keep = m_value;
  // Text() depends on m_kind, so this must run before the kind changes. A date of 5 March 2024
  // becomes "05.03.2024". In the other direction the string is parsed by normalized() under the
  // new kind, and a date turned into a number ends up empty.
  if (isTextKind(kind)) keep = QVariant(Text());
  else if (isTextKind(m_kind)) keep = QVariant(m_value.toString());
  const bool hadFocus = m_editor && m_editor->hasFocus();
  if (m_editor) {
    // The filter goes first: hiding a focused editor makes it lose the focus, and the FocusOut
    // would commit in the middle of the change. The delete is deferred because this call may come
    // from one of the editor's own signals.
    m_editor->removeEventFilter(this);
    m_editor->hide();
    m_editor->deleteLater();
    m_editor = nullptr;
  }
  m_kind = kind;
  m_dirty = false;
  // Needs the new m_kind, since that selects the target type.
  m_value = normalized(keep);
  buildEditor();
  if (hadFocus) m_editor->setFocus();
}

QUrl TPropertyRow::LinkUrl() const {
  // A link row answers for the text now in its editor, even before a commit; other kinds answer
  // for their committed text.
  return TPropertyGrid::MakeLink(m_kind == TEditorKind::Link ? EditorValue().toString() : Text(), LinkPrefix);
}

bool TPropertyRow::OpenLink() {
  // The result is not needed: after a refusal m_value is unchanged, so Text() gives the last
  // committed link.
  Commit();
  const QUrl url = TPropertyGrid::MakeLink(Text(), LinkPrefix);
  if (!url.isValid()) return false;
  return TPropertyGrid::OpenUrl(url);
}

// The button panel is created with the first button and owns them all; the caller connects the
// click. The row must not be a category, since those have no m_valueBox.
QToolButton* TPropertyRow::AddButton(const QString& caption) {
  if (!m_buttons) {
    m_buttons = new QWidget(this);
    auto* l = new QHBoxLayout(m_buttons);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    m_valueBox->addWidget(m_buttons, 0, Qt::AlignLeft);
  }
  auto* b = new QToolButton(m_buttons);
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_buttons->layout()->addWidget(b);
  return b;
}

void TPropertyRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_buttons || !m_caption) return;
  // Room for a value of a dozen characters (a taxpayer number, an index).
  const int value = fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))) + 12;
  // With digits 7 pixels wide a value needs 12 * 7 + 12 = 96 pixels. A row of 300 with a caption
  // of 120 and buttons of 60 leaves 120, so they stay beside the editor; at 270 only 90 are left
  // and they move under it.
  const bool beside = width() - m_caption->width() - m_buttons->sizeHint().width() >= value;
  const auto direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (m_valueBox->direction() != direction) m_valueBox->setDirection(direction);
}

bool TPropertyRow::eventFilter(QObject* watched, QEvent* event) {
  const bool onEditor = watched == m_editor;
  const bool onComboLine =
      isCombo(m_kind) && m_editor && watched == static_cast<QComboBox*>(m_editor)->lineEdit();
  if (!onEditor && !onComboLine) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      // Not cleared when the focus leaves, so FocusedRow() still names the row after a click on a
      // button elsewhere.
      if (onEditor) m_grid->m_focused = this;
      break;
    case QEvent::FocusOut: {
      // The focus moving elsewhere finishes the edit; a list or calendar
      // popping up over the editor does not.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (onEditor && reason != Qt::PopupFocusReason) Commit();
      break;
    }
    case QEvent::KeyPress: {
      if (!onEditor) break;
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && isSingleLine(m_kind)) {
        Commit();
        // Other editors swallow Enter here, so it does not go on to the widgets around the grid; a
        // combo still gets the key after the commit.
        return !isCombo(m_kind) ? true : false;
      }
      // Escape is used up only when there is typing to drop. Otherwise it passes on, so a dialog
      // around the grid can still close on it.
      if (key->key() == Qt::Key_Escape && m_dirty) {
        Revert();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress:
      // A list that takes no typing opens from a click on its text.
      if (onComboLine && comboFixed() && !IsEffectivelyReadOnly()) {
        static_cast<QComboBox*>(m_editor)->showPopup();
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// TPropertyGrid

TPropertyGrid::TPropertyGrid(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::StyledPanel);
  // Rows have to fit the visible width, which is why captions narrow and buttons move under their
  // editor.
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(m_scroll);
  m_body = new QWidget(m_scroll);
  m_body->setObjectName(QStringLiteral("propertyGridBody"));
  m_layout = new QVBoxLayout(m_body);
  m_layout->setContentsMargins(1, 1, 1, 1);
  m_layout->setSpacing(1);
  // The stretch stays the last item and pushes the rows to the top; insertRow() always inserts
  // before it.
  m_layout->addStretch(1);
  m_scroll->setWidget(m_body);
}

// Places the row at the same index in m_rows and in m_layout; the two must stay in step, since the
// index found in one is used in the other. The body becomes the row's parent and so its owner.
TPropertyRow* TPropertyGrid::insertRow(TPropertyRow* row) {
  row->setParent(m_body);
  int at = m_rows.size();
  if (row->m_category) {
    // After the last row that lies under the category.
    const int c = int(m_rows.indexOf(row->m_category));
    at = c + 1;
    // For rows A, a1, B, b1, with A and B as categories, a new row of A starts at index 1, moves
    // to 2 past a1 and stops at B. Rows of categories nested in A count as under it. The category
    // must already be in this grid.
    for (int i = c + 1; i < m_rows.size(); ++i) {
      bool under = false;
      for (TPropertyRow* p = m_rows[i]->m_category; p; p = p->m_category)
        if (p == row->m_category) under = true;
      if (!under) break;
      at = i + 1;
    }
  }
  m_rows.insert(at, row);
  m_layout->insertWidget(at, row);
  // A widget added to a parent that is already showing stays hidden until it is shown, and one
  // under a collapsed category must stay hidden.
  row->applyVisibility();
  return row;
}

TPropertyRow* TPropertyGrid::AddCategory(const QString& name, const QString& caption, TPropertyRow* parentCategory) {
  return insertRow(new TPropertyRow(this, name, caption, TEditorKind::Category, parentCategory));
}

TPropertyRow* TPropertyGrid::AddRow(const QString& name, const QString& caption, TEditorKind kind,
                                    TPropertyRow* category) {
  if (kind == TEditorKind::Category) return AddCategory(name, caption, category);
  return insertRow(new TPropertyRow(this, name, caption, kind, category));
}

// Includes nested categories and their rows, in display order. The result is a separate list, so
// callers can remove rows while walking it.
QVector<TPropertyRow*> TPropertyGrid::RowsOf(const TPropertyRow* category) const {
  QVector<TPropertyRow*> out;
  for (TPropertyRow* r : m_rows)
    for (TPropertyRow* p = r->m_category; p; p = p->m_category)
      if (p == category) {
        out << r;
        break;
      }
  return out;
}

void TPropertyGrid::RemoveRow(TPropertyRow* row) {
  // Removing a category meets nested rows twice: once through the inner category and again from
  // the outer list. The second call no longer finds them in m_rows and stops here.
  if (!row || !m_rows.contains(row)) return;
  if (row->IsCategory())
    for (TPropertyRow* r : RowsOf(row)) RemoveRow(r);
  // Otherwise FocusedRow() would return a pointer to a deleted row.
  if (m_focused == row) m_focused = nullptr;
  m_rows.removeAll(row);
  m_layout->removeWidget(row);
  row->hide();
  // Deferred, so a row can be removed from a handler of its own signals.
  row->deleteLater();
}

void TPropertyGrid::ClearCategory(TPropertyRow* category) {
  for (TPropertyRow* r : RowsOf(category))
    if (m_rows.contains(r)) RemoveRow(r);
}

TPropertyRow* TPropertyGrid::Row(const QString& name) const {
  for (TPropertyRow* r : m_rows)
    if (r->objectName() == name) return r;
  return nullptr;
}

void TPropertyGrid::SetHeaderWidth(int width) {
  m_headerWidth = width;
  applyCaptionWidth();
}

int TPropertyGrid::CaptionWidth() const {
  // Before the grid is laid out it has no width of its own yet.
  const int room = m_scroll->viewport()->width();
  // WA_Resized is set once the widget has been given a size; until then the viewport width means
  // nothing and the full header width is used.
  if (!testAttribute(Qt::WA_Resized) || room <= 0) return m_headerWidth;
  // Never narrower than the longest word of a caption: captions wrap
  // between words, not inside one.
  int word = 0;
  for (const TPropertyRow* r : m_rows) {
    if (r->IsCategory()) continue;
    const QMargins m = r->m_caption->contentsMargins();
    for (const QString& w : r->m_caption->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
      word = std::max(word, r->m_caption->fontMetrics().horizontalAdvance(w) + m.left() + m.right() + 2);
  }
  // With a header width of 200 and a longest word of 90, a room of 900 gives 200, 450 gives 150
  // and 240 gives 90, because a third of it, 80, would break the word. The header width is the
  // outer limit and also caps a longer word.
  return std::min(m_headerWidth, std::max(word, room / 3));
}

void TPropertyGrid::applyCaptionWidth() {
  const int width = CaptionWidth();
  // Runs on every resize, so the captions are touched only when their width really changes.
  if (width == m_captionWidth) return;
  m_captionWidth = width;
  for (TPropertyRow* r : m_rows)
    if (!r->IsCategory()) r->m_caption->setFixedWidth(width);
}

void TPropertyGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyCaptionWidth();
}

void TPropertyGrid::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  for (TPropertyRow* r : m_rows) r->applyReadOnly();
}

void TPropertyGrid::SetFocusedRow(TPropertyRow* row) {
  if (!row || !m_rows.contains(row)) return;
  // Set here as well, because a category has no editor whose FocusIn would do it.
  m_focused = row;
  if (row->m_editor) {
    m_scroll->ensureWidgetVisible(row);
    row->m_editor->setFocus(Qt::OtherFocusReason);
  }
}

bool TPropertyGrid::CommitEdit() {
  // A refusal does not end the loop: the remaining rows are still committed, and each refused row
  // shows its own warning.
  bool ok = true;
  for (TPropertyRow* r : m_rows)
    if (r->IsModified() && !r->Commit()) ok = false;
  return ok;
}

bool TPropertyGrid::OpenUrl(const QUrl& url) {
  // The rows make https of http; the opener checks its own list besides.
  static const QStringList allowed = {QStringLiteral("tel"), QStringLiteral("mailto"), QStringLiteral("https")};
  if (!url.isValid() || !allowed.contains(url.scheme().toLower())) return false;
  return FileOpener::OpenUrl(url);
}

// Text that names a known scheme is kept, other text gets the prefix: "12345" with "tel:" becomes
// "tel:12345". The finished URL is then checked again, whichever way it was built.
QUrl TPropertyGrid::MakeLink(const QString& text, const QString& prefix) {
  QString t = text.trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression known(QStringLiteral("^(https?|tel|mailto):"),
                                        QRegularExpression::CaseInsensitiveOption);
  // This also matches a host with a port, such as "host:8080". The test below therefore asks for
  // "://" too before it refuses, and the host gets its prefix.
  static const QRegularExpression anyScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
  static const QRegularExpression httpScheme(QStringLiteral("^http:"), QRegularExpression::CaseInsensitiveOption);
  if (known.match(t).hasMatch()) {
    t.replace(httpScheme, QStringLiteral("https:"));
  } else if (anyScheme.match(t).hasMatch() && t.contains(QStringLiteral("://"))) {
    return {};  // a scheme we do not open
  } else {
    t = prefix + t;
  }
  QUrl url(t, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  // Needed after the first tests because the prefix is free text and may be empty: "12345" without
  // one has no scheme and gives an invalid URL.
  if (!url.isValid() || (scheme != QLatin1String("tel") && scheme != QLatin1String("mailto") &&
                         scheme != QLatin1String("https")))
    return {};
  if (scheme == QLatin1String("https") && url.host().isEmpty()) return {};
  if (scheme == QLatin1String("mailto")) {
    // Only the address: no headers, bodies or attachments ride along.
    url.setQuery(QString());
    url.setFragment(QString());
    // A text with headers but no recipient, such as "mailto:?subject=x", has nothing left at this
    // point.
    if (url.path().isEmpty()) return {};
  }
  if (scheme == QLatin1String("tel") && url.path().isEmpty()) return {};
  return url;
}

QString TPropertyGrid::FormatMoney(double value) {
  return DecimalRound::MoneyText(value, QLatin1Char(' '));
}

// Blanks, including the no-break space, are dropped and a comma becomes a point: "1 234,5" is read
// as 1234.5. When the text is refused by the pattern, value is left as it was.
bool TPropertyGrid::ParseNumber(const QString& text, double& value) {
  QString t = text.trimmed();
  t.remove(QLatin1Char(' '));
  t.remove(QChar(0x00A0));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) return false;
  static const QRegularExpression re(QStringLiteral("^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  if (!re.match(t).hasMatch()) return false;
  bool ok = false;
  value = t.toDouble(&ok);
  // A very long run of digits overflows a double and gives false, yet value has been written by
  // then, so use it only after a true result.
  return ok && std::isfinite(value);
}
