#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

// A status line over a thin progress bar: the text centred just above the
// bar, wrapped on up to three lines (a failure's reason is read whole; longer
// texts end with an ellipsis and show whole as the tooltip), a 4-pixel grey
// track along the bottom and over it the bar, width * done / total long in
// the progress colour.
class CMergeStatusWindow final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMergeStatusWindow)

 public:
  explicit CMergeStatusWindow(QWidget* parent = nullptr);

  void SetText(const QString& text);
  const QString& Text() const { return m_text; }
  void SetProgress(int64_t done, int64_t total);
  int64_t Done() const { return m_done; }
  int64_t Total() const { return m_total; }
  void SetProgressColor(const QColor& color);
  const QColor& ProgressColor() const { return m_color; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kMaxLines = 3;
  static constexpr int kBarSpace = 10;  // the bar and the gap above it
  // The text as painted at a width: wrapped, cut to kMaxLines lines.
  QString FittedText(int width, int* lines = nullptr) const;

  QString m_text;
  int64_t m_done = 0;
  int64_t m_total = 100;
  QColor m_color{64, 208, 240};
};

// The 24 x 24 status picture of a task status image code (busy, converting,
// canceled, canceled because the output exists, failed, completed); null for
// other codes.
QPixmap StatusPicture(int imageCode, int size = 24);
