#pragma once

#include <QPixmap>
#include <QSize>
#include <QVector>

class QPainter;
class QPoint;

// A row of equally sized images addressed by index: state pictures, skin
// slices, corner images.
class CImageList final {
 public:
  CImageList() = default;
  explicit CImageList(QSize imageSize) : m_size(imageSize) {}

  // Cuts a horizontal strip into images of the list's width; false when the strip is empty.
  bool LoadStrip(const QPixmap& strip);
  int Add(const QPixmap& image);
  void Clear() { m_images.clear(); }

  int Count() const { return static_cast<int>(m_images.size()); }
  QSize ImageSize() const { return m_size; }
  bool IsValidIndex(int index) const { return index >= 0 && index < m_images.size(); }
  QPixmap Image(int index) const { return IsValidIndex(index) ? m_images[index] : QPixmap(); }
  // Draws the image at its own size with its top-left corner at the point; false for a bad index.
  bool Draw(QPainter& painter, int index, const QPoint& topLeft) const;

 private:
  QSize m_size{16, 16};
  QVector<QPixmap> m_images;
};
