/*
 * Maps help topics to HTML pages on disk and displays those pages in a window that stays usable
 * while a modal dialog is open. THelpBook reads the topic list afresh on each lookup and yields a
 * page path, which ShowPage loads into the text browser. ShowPage also records the page's folder,
 * and followLink later uses it to decide which local links may open. ShowForInput lends a window
 * to the active modal dialog through TModalLoan, which hands it back when the dialog hides.
 */
#include "THelpWindow.h"

#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "FileOpener.h"

// Accepts 1 to 100 characters without slashes, starting with a letter, digit or underscore, so the
// name can't lead out of the pages folder. The pattern alone would let "a..b" through; the second
// test rejects it.
bool THelpBook::IsPlainPageName(const QString& page) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$"));
  return plain.match(page).hasMatch() && !page.contains(QLatin1String(".."));
}

// Section headers are not interpreted: the first line whose key matches, ignoring case, decides.
// With "Orders = list1", the key "orders" gives list1.htm in the pages folder. An empty or
// unacceptable value gives NoTopic, even if a later line repeats the key. pagePath is written only
// on Found and may be null.
THelpBook::TLookup THelpBook::PageForTopic(const QString& key, QString* pagePath) const {
  QFile f(m_iniPath);
  if (!f.open(QIODevice::ReadOnly)) return TLookup::NoIni;
  QString page;
  bool found = false;
  for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    line.remove(QLatin1Char('\r'));
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
    page = line.mid(eq + 1).trimmed();
    found = true;
    break;
  }
  if (!found || page.isEmpty() || !IsPlainPageName(page)) return TLookup::NoTopic;
  const QString path = QDir(m_pagesDir).filePath(page + QStringLiteral(".htm"));
  if (!QFileInfo(path).isFile()) return TLookup::NoPage;
  if (pagePath) *pagePath = path;
  return TLookup::Found;
}

// Returns an empty string when there is no index.htm; ShowPage answers false to that.
QString THelpBook::StartPage() const {
  const QString path = QDir(m_pagesDir).filePath(QStringLiteral("index.htm"));
  return QFileInfo(path).isFile() ? path : QString();
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(QStringLiteral("Справка"));
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  m_back = new QToolButton(this);
  m_back->setObjectName(QStringLiteral("helpBack"));
  m_back->setText(QStringLiteral("Назад"));
  m_forward = new QToolButton(this);
  m_forward->setObjectName(QStringLiteral("helpForward"));
  m_forward->setText(QStringLiteral("Вперёд"));
  bar->addWidget(m_back);
  bar->addWidget(m_forward);
  bar->addStretch();
  layout->addLayout(bar);
  m_browser = new QTextBrowser(this);
  m_browser->setObjectName(QStringLiteral("helpBrowser"));
  // The browser must not open links itself, so that each click reaches followLink and its checks.
  m_browser->setOpenLinks(false);
  layout->addWidget(m_browser);
  m_back->setEnabled(false);
  m_forward->setEnabled(false);
  connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
  connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
  connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
  connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::followLink);
  // Back and forward change the source too, so the caption follows the history as well as new
  // pages.
  connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = PageTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : QStringLiteral("Справка: ") + title);
  });
}

bool THelpWindow::ShowPage(const QString& pagePath) {
  const QFileInfo info(pagePath);
  if (!info.isFile()) return false;
  // Must be set before links are followed: followLink opens local pages from this folder only.
  m_folder = info.absolutePath();
  m_browser->setSearchPaths({m_folder});
  m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  ShowForInput(this);
  return true;
}

namespace {

// Gives a window back to its own parent once the modal dialog that borrowed
// it hides or goes away, so that the window outlives the dialog.
class TModalLoan : public QObject {
public:
  // The own parent and flags are stored before setParent replaces them. Qt::Window keeps the
  // borrowed widget a separate window instead of embedding it in the dialog.
  TModalLoan(QWidget* window, QWidget* modal)
      : QObject(window), m_window(window), m_modal(modal), m_parent(window->parentWidget()),
        m_flags(window->windowFlags()) {
    modal->installEventFilter(this);
    window->setParent(modal, m_flags | Qt::Window);
  }
  // The loan lives as a child of its window, so no separate registry is needed. The class has no
  // Q_OBJECT, hence dynamic_cast rather than qobject_cast.
  static TModalLoan* Of(QWidget* window) {
    for (QObject* child : window->children())
      if (auto* loan = dynamic_cast<TModalLoan*>(child)) return loan;
    return nullptr;
  }
  QWidget* Modal() const { return m_modal; }
  // Back to the own parent; the window stays on screen when it was.
  void Return() {
    if (m_modal) m_modal->removeEventFilter(this);
    // Visibility and position are read first because setParent hides the window.
    const bool visible = m_window->isVisible();
    const QPoint at = m_window->pos();
    m_window->setParent(m_parent, m_flags);
    if (visible) {
      m_window->move(at);
      m_window->show();
    }
    // Return can run inside this object's own eventFilter, so deletion has to wait. Detaching at
    // once keeps Of from finding the finished loan in the meantime.
    deleteLater();
    setParent(nullptr);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_modal && event->type() == QEvent::Hide) Return();
    return false;
  }

private:
  QWidget* m_window;
  QPointer<QWidget> m_modal;
  QPointer<QWidget> m_parent;
  Qt::WindowFlags m_flags;
};

}  // namespace

void THelpWindow::ShowForInput(QWidget* window, bool activate) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == window || (modal && window->isAncestorOf(modal))) modal = nullptr;
  TModalLoan* loan = TModalLoan::Of(window);
  // A loan to another dialog ends before a new one starts; otherwise the new loan would record the
  // former dialog as the window's own parent. With no modal dialog left, the window simply goes
  // home.
  if (loan && loan->Modal() != modal) {
    loan->Return();
    loan = nullptr;
  }
  if (modal && !loan) new TModalLoan(window, modal);
  if (!window->isVisible()) KeepOnScreen(window);
  window->show();
  // Repeated after show(), since the desktop's frame may not be known before the window is on
  // screen.
  KeepOnScreen(window);
  window->raise();
  if (activate) window->activateWindow();
}

void THelpWindow::KeepOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame the desktop adds around the window counts too.
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  // Frame thickness on each side, needed because resize() counts only the inner area while move()
  // places the frame.
  const QMargins margins(inner.x() - frame.x(), inner.y() - frame.y(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
  const QSize room(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
  const QSize size = window->size().boundedTo(room);
  if (size != window->size()) window->resize(size);
  const QSize outer(size.width() + margins.left() + margins.right(), size.height() + margins.top() + margins.bottom());
  // QRect::right() is left + width - 1, hence the + 1: on an area from 0 to 1919, an outer width
  // of 916 allows x up to 1004. The max keeps the upper bound from dropping below the lower one,
  // which std::clamp requires.
  const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - outer.width() + 1));
  const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1));
  if (x != frame.x() || y != frame.y()) window->move(x, y);  // move() places the frame
}

void THelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The path comes without any "#fragment"; it is empty when the source is not a local file.
QString THelpWindow::CurrentPage() const {
  const QUrl url = m_browser->source();
  return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : QString();
}

QString THelpWindow::PageTitle() const { return m_browser->documentTitle(); }

void THelpWindow::followLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
    FileOpener::OpenUrl(url);
    return;
  }
  // A bare "#part" link only scrolls, leaving the source unchanged.
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    m_browser->scrollToAnchor(url.fragment());
    return;
  }
  const QUrl resolved = m_browser->source().resolved(url);
  if (!resolved.isLocalFile()) return;
  const QFileInfo target(resolved.toLocalFile());
  // The folder must match exactly. From /help/a.htm, "b.htm#x" opens /help/b.htm at x, while
  // "sub/c.htm" and "../c.htm" are ignored silently.
  if (target.isFile() && target.absolutePath() == QFileInfo(m_folder).absoluteFilePath()) m_browser->setSource(resolved);
}
