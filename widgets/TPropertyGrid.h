#pragma once
#include <QBoxLayout>
#include <QDate>
#include <QTime>
#include <QUrl>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QScrollArea;
class TPropertyGrid;

// The kinds of editor a row of the property grid can show.
enum class TEditorKind {
  Category,    // a caption row that groups the rows below it; no editor
  Line,        // one line of text
  Memo,        // several lines of text
  FixedCombo,  // a text picked from the row's items only
  EditCombo,   // a text picked from the items or typed freely
  Date,        // a date that may be empty (value: QDate, null when empty)
  Time,        // a time of day (value: QTime)
  Number,      // a number that may be empty (value: double, invalid when empty)
  Money,       // a money amount shown as "1 234.50" (value: double, invalid when empty)
  Link,        // a text that opens as a link (tel:, https:, mailto:)
};

// What a "validate" handler gets: the value the user is committing. The
// handler may change Value, or refuse it (Accept = false, with an optional
// Error that is shown to the user); a refused value is dropped and the row
// shows its last committed value again.
struct TPropertyValidation {
  QVariant Value;
  bool Accept = true;
  QString Error;
};

// One row of the grid: a caption and an editor. A row has a committed value;
// what the user types becomes the value when the row is committed (the focus
// leaves the editor, Enter in a one-line editor, a pick from a list, or
// TPropertyGrid::CommitEdit). Setting the value by code sends no signal.
class TPropertyRow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool readOnly READ IsReadOnly WRITE SetReadOnly)
public:
  TEditorKind Kind() const { return m_kind; }
  bool IsCategory() const { return m_kind == TEditorKind::Category; }
  // Changes the editor at run time; the value is kept where it converts.
  // FixedCombo and EditCombo switch in place (the items stay).
  void SetKind(TEditorKind kind);

  QString Caption() const;
  void SetCaption(const QString& caption);
  // Free text the owner keeps with the row (for a list row: its list number).
  QString Hint;

  // The committed value and its text ("dd.MM.yyyy" for a date, "HH:mm" for a
  // time, the number as typed for numbers; empty for an empty value).
  QVariant Value() const { return m_value; }
  QString Text() const;
  void SetValue(const QVariant& value);
  // True while the editor holds typed text that is not committed yet.
  bool IsModified() const { return m_dirty; }
  // Commits what the editor holds; false when a validate handler refused it.
  bool Commit();
  // Puts the committed value back into the editor, dropping what was typed.
  void Revert();

  // A read-only row shows its value but takes no input. The grid's own
  // read-only switch adds to the row's: a row stays read-only while either is set.
  bool IsReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly);
  bool IsEffectivelyReadOnly() const;

  // Rows can be hidden; a row under a collapsed category is hidden too.
  void SetRowVisible(bool visible);
  bool IsRowVisible() const { return !m_hidden; }

  // Lists: the fixed items, or a source asked for the items each time the
  // list opens (the text in the editor is kept).
  void SetItems(const QStringList& items);
  QStringList Items() const;
  void SetItemsSource(std::function<QStringList()> source) { m_itemsSource = std::move(source); }
  // Refills the items from the source now (the list does this when it opens).
  void RefreshItems();

  // Memo height in pixels.
  void SetMemoHeight(int height);
  // Numbers: digits after the point (-1: as many as needed; money always 2).
  void SetDecimals(int decimals) { m_decimals = decimals; }

  // Links: what is put before the text to open it ("tel:", "https://",
  // "mailto:"). A text that already names tel:, mailto:, https: or http: is
  // opened as it stands (http becomes https); any other scheme is refused.
  QString LinkPrefix;
  QUrl LinkUrl() const;  // invalid when the text must not be opened
  bool OpenLink();       // commits first; false when nothing was opened

  // A button inside the row, right of the editor (always shown).
  QToolButton* AddButton(const QString& caption);

  // Categories: the rows below it; a collapsed category hides them.
  TPropertyRow* Category() const { return m_category; }
  bool IsExpanded() const { return m_expanded; }
  void SetExpanded(bool expanded);

  QWidget* Editor() const { return m_editor; }
  QLabel* CaptionLabel() const { return m_caption; }
  TPropertyGrid* Grid() const { return m_grid; }
  // The editor's current (uncommitted) value.
  QVariant EditorValue() const;

signals:
  // The user changed the editor's content (each keystroke, each pick).
  void changed();
  // A commit changed the committed value.
  void valueChanged();
  // A commit is about to take a new value (direct connections only).
  void validate(TPropertyValidation* validation);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class TPropertyGrid;
  TPropertyRow(TPropertyGrid* grid, const QString& name, const QString& caption, TEditorKind kind,
               TPropertyRow* category);
  void buildEditor();
  void showValue();
  void applyReadOnly();
  void applyVisibility();
  void editorEdited();
  QVariant normalized(const QVariant& value) const;
  bool comboFixed() const;

  TPropertyGrid* m_grid;
  TEditorKind m_kind;
  TPropertyRow* m_category;
  QLabel* m_caption = nullptr;
  QWidget* m_editor = nullptr;
  QWidget* m_buttons = nullptr;
  // The editor and the row's buttons: side by side, or the buttons under the
  // editor when beside it they would leave too little room for a value.
  QBoxLayout* m_valueBox = nullptr;
  QVariant m_value;
  QStringList m_items;
  std::function<QStringList()> m_itemsSource;
  int m_memoHeight = 60;
  int m_decimals = -1;
  bool m_dirty = false;
  bool m_loading = false;
  bool m_committing = false;
  bool m_readOnly = false;
  bool m_hidden = false;
  bool m_expanded = true;
};

// A vertical grid of editor rows under category rows: captions on the left,
// editors on the right. Each row is a child widget named after the row, so
// that rights and hover help find it by name.
class TPropertyGrid : public QWidget {
  Q_OBJECT
public:
  explicit TPropertyGrid(QWidget* parent = nullptr);

  TPropertyRow* AddCategory(const QString& name, const QString& caption, TPropertyRow* parentCategory = nullptr);
  // Adds a row at the end of its category (or of the grid).
  TPropertyRow* AddRow(const QString& name, const QString& caption, TEditorKind kind,
                       TPropertyRow* category = nullptr);
  void RemoveRow(TPropertyRow* row);  // a category takes its rows with it
  // Removes every row of the category, keeping the category.
  void ClearCategory(TPropertyRow* category);

  TPropertyRow* Row(const QString& name) const;
  QVector<TPropertyRow*> Rows() const { return m_rows; }  // in display order
  QVector<TPropertyRow*> RowsOf(const TPropertyRow* category) const;

  // Width of the caption column. On a narrow grid the captions give way (they
  // wrap, down to their longest word) so that two thirds of the width are left
  // to the values.
  void SetHeaderWidth(int width);
  int HeaderWidth() const { return m_headerWidth; }
  int CaptionWidth() const;

  // Read-only for every row (adds to each row's own switch).
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return m_readOnly; }

  // The row whose editor had the focus last.
  TPropertyRow* FocusedRow() const { return m_focused; }
  void SetFocusedRow(TPropertyRow* row);  // gives the row's editor the focus

  // Commits every row holding typed text; false when some value was refused.
  bool CommitEdit();

  // Opens a link through the file opener (FileOpener::OpenUrl), which tests replace.
  static bool OpenUrl(const QUrl& url);
  // The link a row's text opens with its prefix, or an invalid QUrl when the
  // text must not be opened (empty, or another scheme than tel, mailto, https).
  static QUrl MakeLink(const QString& text, const QString& prefix);

  // Money as the program shows it: "1 234.50", "-7.00".
  static QString FormatMoney(double value);
  // A typed number ("1 234,5", "1234.5"); false when it is none.
  static bool ParseNumber(const QString& text, double& value);

signals:
  void changed(TPropertyRow* row);
  void valueChanged(TPropertyRow* row);
  void validate(TPropertyRow* row, TPropertyValidation* validation);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class TPropertyRow;
  TPropertyRow* insertRow(TPropertyRow* row);
  void relayout();
  void applyCaptionWidth();

  QScrollArea* m_scroll;
  QWidget* m_body;
  QVBoxLayout* m_layout;
  QVector<TPropertyRow*> m_rows;
  TPropertyRow* m_focused = nullptr;
  int m_headerWidth = 200;
  int m_captionWidth = 0;  // the width the captions have now
  bool m_readOnly = false;
};
