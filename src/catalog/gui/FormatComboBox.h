#pragma once

#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QList>

#include <vector>

class CMediaItem;
struct FormatListItem;

// A drop-down list of formats (or presets) in two columns: the name on the
// left, a short text (the extension, the size) in a coloured column on the
// right. Category items are grey headings that cannot be chosen (the keys
// pass over them, open or closed); with
// format pictures set, the other items are indented and show theirs.
class CFormatComboBox final : public QComboBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFormatComboBox)

 public:
  static constexpr int kItemRole = Qt::UserRole + 1;      // the CMediaItem*, as quintptr
  static constexpr int kCategoryRole = Qt::UserRole + 2;  // true for a heading
  // Why the item cannot be used here; drawn greyed when set.
  static constexpr int kUnavailableRole = Qt::UserRole + 3;

  explicit CFormatComboBox(QWidget* parent = nullptr);

  // Replaces the items; the text of each is "left\tright".
  void SetItems(const std::vector<FormatListItem>& items);
  void AddItem(const QString& text, CMediaItem* item, bool isCategory);
  CMediaItem* ItemAt(int index) const;
  bool IsCategoryAt(int index) const;

  // Pictures by kind of item (0 video, 1 audio, 2 device); null for none.
  void SetImageList(const QList<QIcon>* icons);
  const QList<QIcon>* ImageList() const { return m_icons; }
  // The picture of an item: -1 none (a heading, an item of no media type).
  int ImageIndexAt(int index) const;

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
  // Opens a list about twenty rows high and as wide as its texts need.
  void showPopup() override;
  // Width of the longest item drawn with its right column, frame excluded.
  int ContentWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class CDelegate;
  int LeftIndent(int index) const;

  const QList<QIcon>* m_icons = nullptr;
  int m_rightWidth = 32;
  QColor m_rightColor;
  bool m_rightAlign = true;
};
