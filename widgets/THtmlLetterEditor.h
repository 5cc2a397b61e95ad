#pragma once
#include <functional>
#include <QByteArray>
#include <QSet>
#include <QUrl>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

class QComboBox;
class QTextCharFormat;
class QFontComboBox;
class QPlainTextEdit;
class TToolBar;
class QToolButton;

class QNetworkAccessManager;

// The text surface of the letter editor. Images are kept by their address:
// an http(s) picture is fetched in the background with a short time-out, and a
// placeholder stands in its place meanwhile or when it cannot be had.
class TLetterTextEdit : public QTextEdit {
  Q_OBJECT
public:
  using QTextEdit::QTextEdit;
  int FetchTimeoutMs = 3000;
  // Pictures still being fetched.
  int PendingImages() const { return int(m_pending.size()); }
  // Ctrl+B: the editor's "Жирный текст" (none: the key does nothing).
  std::function<void()> OnBold;

protected:
  QVariant loadResource(int type, const QUrl& name) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void fetch(const QUrl& url);
  QNetworkAccessManager* m_network = nullptr;
  QSet<QUrl> m_pending;
  QSet<QUrl> m_failed;
};

// An HTML letter editor without a web engine: a formatting tool bar over a
// rich-text surface. The four font controls are applied together to the
// selection; the commands act on the selection or the current paragraphs.
// Letters are saved in windows-1251 with their character set in a <meta>
// (characters outside the code page as "&#N;") and loaded in the character
// set their <meta> names (windows-1251 or UTF-8). The editor knows no table.
class THtmlLetterEditor : public QWidget {
  Q_OBJECT
public:
  explicit THtmlLetterEditor(QWidget* parent = nullptr);

  TToolBar* ToolBar;  // wraps into further lines when the editor is narrow
  QFontComboBox* fontName;  // "Шрифт"
  QComboBox* fontSize;      // point sizes "8" … "36" (the size as item data), "12" at start; it follows the cursor
  QComboBox* fontColor;     // Russian colour names (HTML 4 names as item data), "Чёрный" at start
  QComboBox* backColor;     // the same, "Белый" at start
  QToolButton *BtnBold, *BtnItalic, *BtnUnderline, *BtnLeftJustify, *BtnCenterJustify, *BtnRightJustify,
      *BtnMoveAllLeft, *BtnMoveAllRight, *BtnBullets, *BtnInsertImage, *BtnAttachFiles, *BtnAlignBottom;
  TLetterTextEdit* Editor;

  // The sixteen colour names of HTML 4, in the order of the lists.
  static const QStringList& ColorNames();
  // Their Russian names, in the same order.
  static const QStringList& ColorCaptions();
  // The point size of an HTML font size "1" … "7".
  static int PointSize(int htmlSize);

  // The four font controls and the command buttons, together.
  void SetToolbarEnabled(bool enabled);
  bool ToolbarEnabled() const;
  // Typing into the letter; a letter just loaded is read-only.
  void SetEditable(bool editable);
  bool Editable() const;

  // The letter from and to bytes of an HTML file. Loading clears the modified flag.
  void LoadBytes(const QByteArray& bytes);
  QByteArray SaveBytes() const;
  // The same through a file; TFileError when it cannot be read or written.
  // Saving clears the modified flag.
  void LoadFile(const QString& path);
  void SaveFile(const QString& path);
  // Unsaved edits exist.
  bool IsModified() const;
  void SetModified(bool modified);
  // The inner HTML of the letter's body: what a mailing sends.
  QString BodyHtml() const;

  // The commands of the tool bar. Those that refuse a selected image say
  // "not supported!" and change nothing.
  void ApplyFontSettings();
  void ToggleBold();
  void ToggleItalic();
  void ToggleUnderline();
  void Align(Qt::Alignment alignment);
  void ShiftLeftMargin(int pixels);  // ±40: a left margin mail readers honour
  void ToggleBullets();
  void InsertImage(const QString& address);
  void InsertLink(const QString& address);
  void InsertRule();
  // Exactly one image is selected.
  bool ImageSelected() const;

  inline static const QString kNotSupportedText = QStringLiteral("not supported!");
  inline static const int kMarginStep = 40;

signals:
  void ModifiedChanged(bool modified);

private:
  void insertImageAsked();
  void insertLinkAsked();
  void showFontSize(const QTextCharFormat& format);
  QToolButton* button(const char* name, const QString& hint, const QString& text);
  QList<QWidget*> m_formatting;
};

// "Вставка картинки": the address of an image to insert.
class TfmInsertImage : public QDialog {
  Q_OBJECT
public:
  explicit TfmInsertImage(QWidget* parent = nullptr);
  QString ImageUrl;  // empty when cancelled
  QPlainTextEdit* urlEdit;
  // "Вставить": an empty box says "Не указана ссылка на изображение!" and stays.
  void InsertClick();
  void CancelClick();
  int exec() override;
};
