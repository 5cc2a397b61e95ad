#include "TSideTabWidget.h"

#include <QFontMetrics>
#include <algorithm>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace {

// A tab bar on the right whose captions are written across, on up to two or
// three short lines, so that the bar stays narrow and a dozen tabs fit down
// a small screen. The current tab is bold, the tab under the mouse red.
class TSideTabBar : public QTabBar {
public:
  explicit TSideTabBar(QWidget* parent) : QTabBar(parent) { setAttribute(Qt::WA_Hover); }

protected:
  QSize tabSizeHint(int index) const override {
    const QRect text = textBounds(boldFont(), tabText(index));
    const int thickness = QTabBar::tabSizeHint(index).width();  // of a tab laid along the side
    return QSize(text.width() + 2 * kPadding, std::max(thickness, text.height() + kPadding));
  }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
      if (!isTabVisible(i)) continue;
      QStyleOptionTab tab;
      initStyleOption(&tab, i);
      painter.drawControl(QStyle::CE_TabBarTabShape, tab);
      const bool current = tab.state & QStyle::State_Selected;
      painter.setFont(current ? boldFont() : font());
      QColor color = tabTextColor(i);
      if (tab.state & QStyle::State_MouseOver) color = Qt::red;
      if (!color.isValid()) color = palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
      painter.setPen(color);
      painter.drawText(tab.rect.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter | Qt::TextWordWrap, tabText(i));
    }
  }

private:
  static constexpr int kPadding = 8;

  QFont boldFont() const {
    QFont f = font();
    f.setBold(true);
    return f;
  }
  // The caption wrapped between words at about fourteen characters.
  QRect textBounds(const QFont& font, const QString& text) const {
    const QFontMetrics fm(font);
    return fm.boundingRect(QRect(0, 0, fm.averageCharWidth() * 14, 1000), Qt::AlignCenter | Qt::TextWordWrap, text);
  }
};

}  // namespace

TSideTabWidget::TSideTabWidget(QWidget* parent) : QTabWidget(parent) {
  setTabBar(new TSideTabBar(this));
  setTabPosition(QTabWidget::East);
}
