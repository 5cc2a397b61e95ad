#pragma once
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

// The help of the program: HTML pages in one folder and a text file of
// "topic=page" lines that names the page of each topic (the page without its
// ".htm"). Only plain page names are accepted, so a line of the file can never
// point outside the help folder.
class THelpBook {
public:
  THelpBook(const QString& iniPath, const QString& pagesDir) : m_iniPath(iniPath), m_pagesDir(pagesDir) {}

  enum class TLookup { Found, NoIni, NoTopic, NoPage };
  // The page file of a topic key (case is ignored, the first line of a key wins).
  TLookup PageForTopic(const QString& key, QString* pagePath) const;
  // The start page (index.htm); empty when it is missing.
  QString StartPage() const;
  QString IniPath() const { return m_iniPath; }
  QString PagesDir() const { return m_pagesDir; }

  static bool IsPlainPageName(const QString& page);

private:
  QString m_iniPath;
  QString m_pagesDir;
};

// The help window, showing a page with its links, back and forward. The main
// window makes it on first use and deletes it with itself. Links to web sites and mail addresses go to the system's programs;
// other links must stay inside the help folder.
class THelpWindow : public QWidget {
  Q_OBJECT
public:
  explicit THelpWindow(QWidget* parent = nullptr);
  // Shows the page and brings the window up; false when the file is missing.
  bool ShowPage(const QString& pagePath);
  QString CurrentPage() const;
  QString PageTitle() const;

  // Brings up a help window (this one, the quick help) so that it takes
  // input: while a modal dialog runs, the window becomes a window of that
  // dialog (the dialog's modality would block it otherwise) until the dialog
  // hides; and it is placed, and if need be shrunk, inside the screen.
  // activate: also give it the keyboard focus.
  static void ShowForInput(QWidget* window, bool activate = true);
  // Moves (and shrinks) a top-level window so that it lies inside the
  // available area of its screen.
  static void KeepOnScreen(QWidget* window);

protected:
  // Esc closes the window.
  void keyPressEvent(QKeyEvent* event) override;

private:
  void followLink(const QUrl& url);
  QTextBrowser* m_browser;
  QToolButton* m_back;
  QToolButton* m_forward;
  QString m_folder;
};
