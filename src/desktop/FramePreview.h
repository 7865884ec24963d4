#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A picture centred on black, or a short text in its place. Painted the same
// when disabled: it shows the source, not a choice.
class CFramePreview final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFramePreview)

 public:
  explicit CFramePreview(const QSize& box, QWidget* parent = nullptr);

  void SetImage(const QImage& image);
  void SetText(const QString& text);
  const QImage& Image() const { return m_image; }
  const QString& Text() const { return m_text; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize m_box;
  QImage m_image;
  QString m_text;
};
