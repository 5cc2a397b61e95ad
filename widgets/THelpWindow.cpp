#include "THelpWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

bool THelpBook::IsPlainPageName(const QString& page) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$"));
  return plain.match(page).hasMatch() && !page.contains(QLatin1String(".."));
}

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

QString THelpBook::StartPage() const {
  const QString path = QDir(m_pagesDir).filePath(QStringLiteral("index.htm"));
  return QFileInfo(path).isFile() ? path : QString();
}

THelpWindow* THelpWindow::Instance() {
  static THelpWindow* window = nullptr;
  if (!window) window = new THelpWindow;
  return window;
}

THelpWindow::THelpWindow() {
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
  m_browser->setOpenLinks(false);
  layout->addWidget(m_browser);
  m_back->setEnabled(false);
  m_forward->setEnabled(false);
  connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
  connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
  connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
  connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpWindow::followLink);
  connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = PageTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : QStringLiteral("Справка: ") + title);
  });
}

bool THelpWindow::ShowPage(const QString& pagePath) {
  const QFileInfo info(pagePath);
  if (!info.isFile()) return false;
  m_folder = info.absolutePath();
  m_browser->setSearchPaths({m_folder});
  m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  show();
  raise();
  activateWindow();
  return true;
}

QString THelpWindow::CurrentPage() const {
  const QUrl url = m_browser->source();
  return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : QString();
}

QString THelpWindow::PageTitle() const { return m_browser->documentTitle(); }

void THelpWindow::followLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
    QDesktopServices::openUrl(url);
    return;
  }
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    m_browser->scrollToAnchor(url.fragment());
    return;
  }
  const QUrl resolved = m_browser->source().resolved(url);
  if (!resolved.isLocalFile()) return;
  const QFileInfo target(resolved.toLocalFile());
  if (target.isFile() && target.absolutePath() == QFileInfo(m_folder).absoluteFilePath()) m_browser->setSource(resolved);
}
