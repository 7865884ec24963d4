/*
 * Paints a wrapped status text above a thin progress bar and, apart from that, draws round status
 * pictures for task image codes. The setters store a value and ask for a repaint only when it
 * changed. One text-fitting step serves both the height calculation and the painting, so the
 * layout reserves room for the same lines that are drawn. That room depends on the width, hence
 * the height-for-width size policy.
 */
#include "MergeStatusWindow.h"

#include "engine/task/ConvertTask.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

CMergeStatusWindow::CMergeStatusWindow(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("mergeStatus"));
  setAccessibleName(QStringLiteral("Merge status"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CMergeStatusWindow::SetText(const QString& text)
{
  if (text == m_text)
    return;
  m_text = text;
  setAccessibleDescription(text);
  setToolTip(text);
  // The new text may wrap to another number of lines, so the layout has to ask for the height
  // again; a repaint alone would keep the old one.
  updateGeometry();
  update();
}

void CMergeStatusWindow::SetProgress(int64_t done, int64_t total)
{
  if (done == m_done && total == m_total)
    return;
  m_done = done;
  m_total = total;
  update();
}

void CMergeStatusWindow::SetProgressColor(const QColor& color)
{
  if (!color.isValid() || color == m_color)
    return;
  m_color = color;
  update();
}

QSize CMergeStatusWindow::sizeHint() const
{
  return QSize(200, heightForWidth(width() > 0 ? width() : 200));
}

QString CMergeStatusWindow::FittedText(int width, int* lines) const
{
  const QFontMetrics metrics = fontMetrics();
  const int lineHeight = metrics.lineSpacing();
  const QRect room(0, 0, std::max(1, width), lineHeight * kMaxLines);
  const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap, m_text);
  // Rounds up to whole lines: with a line spacing of 16, a needed height of 33 gives (33 + 15) /
  // 16 = 3. The minimum of one keeps a line's room for an empty text.
  int count = std::max(1, (needed.height() + lineHeight - 1) / lineHeight);
  QString text = m_text;
  if (count > kMaxLines || needed.width() > room.width()) {
    // Too long (or a word wider than the line): cut at about three lines' worth.
    count = kMaxLines;
    // elidedText measures a single unwrapped line, so the three lines are offered as one length.
    // The eight average characters taken off are slack for the space that word wrapping loses at
    // line ends: at width 200 with 7-pixel characters, 200 * 3 - 56 = 544 pixels.
    text = metrics.elidedText(m_text, Qt::ElideRight, room.width() * kMaxLines - metrics.averageCharWidth() * 8);
  }
  if (lines)
    *lines = count;
  return text;
}

int CMergeStatusWindow::heightForWidth(int width) const
{
  int lines = 1;
  FittedText(width, &lines);
  return fontMetrics().lineSpacing() * lines + kBarSpace;
}

void CMergeStatusWindow::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const QRect all = rect();
  const QRect track(0, all.height() - 4, all.width(), 4);
  painter.fillRect(track, QColor(224, 224, 224));
  if (m_total > 0 && m_done > 0) {
    // Multiplies before dividing, or the integer division would lose the fraction: 50 of 200 on
    // 300 pixels gives 300 * 50 / 200 = 75. The minimum holds the bar to the track when done
    // passes total.
    const int length = int(qMin<int64_t>(all.width(), all.width() * m_done / m_total));
    painter.fillRect(QRect(0, track.top(), length, 4), m_color);
  }
  // Six pixels are the bar's four and a gap of two. heightForWidth adds ten, so the other four
  // stay free above the bottom-aligned text.
  const QRect textRect(0, 0, all.width(), all.height() - 6);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, FittedText(all.width()));
}

QPixmap StatusPicture(int imageCode, int size)
{
  QColor fill;
  switch (imageCode) {
    case kImageBusy:
      fill = QColor(240, 160, 48);
      break;
    case kImageConverting:
      fill = QColor(40, 160, 220);
      break;
    case kImageCanceled:
    case kImageCanceledExists:
      fill = QColor(150, 150, 150);
      break;
    case kImageFailed:
      fill = QColor(214, 60, 52);
      break;
    case kImageCompleted:
      fill = QColor(52, 168, 83);
      break;
    default:
      return {};
  }
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(1, 1, size - 2, size - 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  QPen mark(Qt::white, size / 10.0);
  mark.setCapStyle(Qt::RoundCap);
  mark.setJoinStyle(Qt::RoundJoin);
  painter.setPen(mark);
  painter.setBrush(Qt::NoBrush);
  const double s = size;
  switch (imageCode) {
    case kImageCompleted: {
      QPainterPath tick;
      tick.moveTo(s * 0.28, s * 0.52);
      tick.lineTo(s * 0.44, s * 0.68);
      tick.lineTo(s * 0.72, s * 0.36);
      painter.drawPath(tick);
      break;
    }
    case kImageFailed:
      painter.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
      painter.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
      break;
    case kImageCanceled:
    case kImageCanceledExists:
      painter.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.5));
      break;
    case kImageConverting: {
      QPainterPath arrow;
      arrow.moveTo(s * 0.3, s * 0.5);
      arrow.lineTo(s * 0.7, s * 0.5);
      arrow.moveTo(s * 0.55, s * 0.35);
      arrow.lineTo(s * 0.7, s * 0.5);
      arrow.lineTo(s * 0.55, s * 0.65);
      painter.drawPath(arrow);
      break;
    }
    default:
      // Only the busy code gets here, as unknown codes returned above. The dots stand at 0.32,
      // 0.50 and 0.68 of the size, so at 7.68, 12 and 16.32 in a 24-pixel picture; the pen's round
      // cap makes each point a dot.
      for (int i = 0; i < 3; ++i)
        painter.drawPoint(QPointF(s * (0.32 + 0.18 * i), s * 0.5));
      break;
  }
  return picture;
}
