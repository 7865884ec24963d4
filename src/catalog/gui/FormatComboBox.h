#pragma once

#include <QColor>
#include <QComboBox>

#include <vector>

class CMediaItem;
struct FormatListItem;

// A drop-down list of formats in two columns: the name on the left, a short
// text (the extension) in a coloured column on the right. Category items
// are grey headings that cannot be chosen.
class CFormatComboBox final : public QComboBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFormatComboBox)

 public:
  static constexpr int kItemRole = Qt::UserRole + 1;      // the CMediaItem*, as quintptr
  static constexpr int kCategoryRole = Qt::UserRole + 2;  // true for a heading

  explicit CFormatComboBox(QWidget* parent = nullptr);

  // Replaces the items; the text of each is "left\tright".
  void SetItems(const std::vector<FormatListItem>& items);
  void AddItem(const QString& text, CMediaItem* item, bool isCategory);
  CMediaItem* ItemAt(int index) const;
  bool IsCategoryAt(int index) const;

  // The right column grows to fit its widest text when that is wider.
  void SetRightColumnWidth(int pixels);
  int RightColumnWidth() const;
  void SetRightTextColor(const QColor& color);
  QColor RightTextColor() const { return m_rightColor; }
  void SetRightAlign(bool on);
  bool RightAlign() const { return m_rightAlign; }

  // Draws one item's two parts into the rectangle (also used for the closed box).
  void DrawItemText(QPainter& painter, const QRect& rect, int index, bool selected, bool enabled) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class CDelegate;
  int m_rightWidth = 32;
  QColor m_rightColor{0, 0, 255};
  bool m_rightAlign = true;
};
