/*
 * Draws a text link and opens its URL when clicked. The clicked signal runs OpenLink, which hands
 * the URL to OpenDesktopUrl; enter and leave events set m_hovered, from which the paint code picks
 * colour and font.
 */
#include "LinkButton.h"

#include "UiResources.h"
#include "ui/DesktopLauncher.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

CLinkButton::CLinkButton(QWidget* parent) : QAbstractButton(parent)
{
  setCursor(CUiResources::HandCursor());
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Read once from the palette, and painted only while m_transparent is off.
  m_background = palette().color(QPalette::Base);
  connect(this, &QAbstractButton::clicked, this, [this] { OpenLink(); });
}

void CLinkButton::SetLink(const QString& url, const QString& toolTip, const QString& caption)
{
  m_url = url;
  setToolTip(toolTip);
  setText(caption.isEmpty() ? url : caption);
  updateGeometry();
}

void CLinkButton::SetColors(const QColor& normal, const QColor& hover)
{
  m_normal = normal;
  m_hover = hover;
  update();
}

bool CLinkButton::OpenLink() const
{
  if (m_url.isEmpty())
    return false;
  return OpenDesktopUrl(QUrl(m_url, QUrl::TolerantMode));
}

void CLinkButton::FitToText()
{
  // Wrapped text has no single-line width to fit, so the size stays.
  if (m_wordWrap)
    return;
  resize(fontMetrics().horizontalAdvance(text()) + 4, height());
}

QSize CLinkButton::sizeHint() const
{
  // Measures with the hover font when its point size is larger, so that the caption still has room
  // once the mouse is over it.
  const QFontMetrics metrics(m_hoverFont && m_hoverFont->pointSizeF() > font().pointSizeF() ? *m_hoverFont : font());
  return QSize(metrics.horizontalAdvance(text()) + 4, metrics.height() + 2);
}

void CLinkButton::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  if (!m_transparent)
    painter.fillRect(rect(), m_background);
  // A disabled link never looks hot, even with the mouse over it.
  const bool hot = m_hovered && isEnabled();
  painter.setFont(hot && m_hoverFont ? *m_hoverFont : font());
  painter.setPen(isEnabled() ? (hot ? m_hover : m_normal) : palette().color(QPalette::Disabled, QPalette::Text));
  // Only the horizontal part of m_alignment counts; the vertical place follows the wrap mode, top
  // when wrapped and centred on a single line.
  int flags = int(m_alignment & Qt::AlignHorizontal_Mask);
  flags |= m_wordWrap ? (Qt::TextWordWrap | Qt::AlignTop) : (Qt::TextSingleLine | Qt::AlignVCenter);
  const QRect area = rect().adjusted(1, 0, -1, 0);
  // Elided to the narrowed area, so a long single-line caption ends in an ellipsis instead of
  // being cut through a letter.
  const QString shown = m_wordWrap ? text() : painter.fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  painter.drawText(area, flags, shown);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void CLinkButton::enterEvent(QEnterEvent* event)
{
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CLinkButton::leaveEvent(QEvent* event)
{
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}
