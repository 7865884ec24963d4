#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class CImageList;

// A picture stretched over the panel with four corner images drawn over it
// (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
class CPicturePanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CPicturePanel)

 public:
  explicit CPicturePanel(QWidget* parent = nullptr);

  void SetPicture(const QPixmap& picture);
  // The list is not owned.
  void SetCornerImages(const CImageList* corners);
  void SetBackgroundColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_picture;
  const CImageList* m_corners = nullptr;
  QColor m_background;
};
