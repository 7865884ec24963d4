#pragma once

#include <QColor>
#include <QHeaderView>

// A flat list header: plain background, grey text, thin separators, an
// optional bottom line and an optional fixed height. Column pictures (the
// model's decoration) sit at the right end of their column.
class CCXHeaderCtrl final : public QHeaderView {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CCXHeaderCtrl)

 public:
  explicit CCXHeaderCtrl(QWidget* parent = nullptr);

  void SetBackgroundColor(const QColor& color)
  {
    m_background = color;
    viewport()->update();
  }
  void SetTextColor(const QColor& color)
  {
    m_text = color;
    viewport()->update();
  }
  void SetBottomLineColor(const QColor& color)
  {
    m_bottomLine = color;
    viewport()->update();
  }
  void SetSeparatorColor(const QColor& color)
  {
    m_separator = color;
    viewport()->update();
  }
  void SetOwnerDrawItems(bool on)
  {
    m_ownerDraw = on;
    viewport()->update();
  }
  void SetNoBottomLine(bool on)
  {
    m_noBottomLine = on;
    viewport()->update();
  }
  void SetNoSeparators(bool on)
  {
    m_noSeparators = on;
    viewport()->update();
  }
  void SetFadingSeparators(bool on)
  {
    m_fadingSeparators = on;
    viewport()->update();
  }
  // Height in pixels; 0 or less keeps the natural height.
  void SetFixedHeight(int pixels);

  QColor BackgroundColor() const { return m_background; }
  QColor TextColor() const { return m_text; }

  // Where the text and the picture of a column go inside its rectangle.
  static QRect TextRect(const QRect& section, int imageWidth);
  static QRect ImageRect(const QRect& section, const QSize& imageSize);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  QColor m_background{255, 255, 255};
  QColor m_text{128, 128, 128};
  QColor m_bottomLine{240, 240, 240};
  QColor m_separator{224, 224, 224};
  bool m_ownerDraw = false;
  bool m_noBottomLine = true;
  bool m_noSeparators = false;
  bool m_fadingSeparators = false;
  int m_fixedHeight = 0;
};
