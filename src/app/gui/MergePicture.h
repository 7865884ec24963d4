#pragma once

#include <QPixmap>
#include <QWidget>

// The first segment's picture, scaled to fit with its proportions kept and centred.
class CMergePicture final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMergePicture)

 public:
  explicit CMergePicture(QWidget* parent = nullptr);

  void SetPicture(const QPixmap& picture);
  const QPixmap& Picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_picture;
};
