#pragma once
#include <QLayout>
#include <QList>
#include <QWidget>
#include <algorithm>

// Lays a bar's controls out in lines, wrapping when the bar is narrow; the
// bar grows to the lines it needs. Its narrowest width is that of its widest
// control, so a window with such bars fits a small screen.
class TFlowLayout : public QLayout {
public:
  explicit TFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~TFlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { m_items << item; }
  // A widget placed before the item at index.
  void insertWidget(int index, QWidget* w) {
    addChildWidget(w);
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(w));
    invalidate();
  }
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem* takeAt(int index) override { return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    return size;
  }

private:
  int arrange(const QRect& rect, bool place) const {
    const int gap = 2;
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem* item : m_items) {
      if (item->widget() && item->widget()->isHidden()) continue;
      const QSize hint = item->sizeHint();
      if (x + hint.width() > rect.right() && lineHeight > 0) {
        x = rect.x();
        y += lineHeight + gap;
        lineHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width() + gap;
      lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
  }
  QList<QLayoutItem*> m_items;
};
