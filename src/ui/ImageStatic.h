#pragma once

#include <QColor>
#include <QWidget>

class CImageList;

// One image of an image list, centred on an optional background colour.
class CImageStatic final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CImageStatic)

 public:
  explicit CImageStatic(QWidget* parent = nullptr);

  // The list is not owned. Index -1 shows nothing.
  void SetImageList(const CImageList* list, int index = -1);
  void SetImageIndex(int index);
  int ImageIndex() const { return m_index; }
  // An invalid colour paints no background.
  void SetBackgroundColor(const QColor& color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const CImageList* m_list = nullptr;
  int m_index = -1;
  QColor m_background;
};
