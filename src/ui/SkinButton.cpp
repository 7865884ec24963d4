/*
 * Paints a push button whose background depends on its style number and whose icon and text are
 * drawn the same way for all styles. paintEvent picks a style-drawn bevel, a flat tool panel or
 * skin images, then PaintContent draws on top. For skins, SkinState reduces the button's flags to
 * one number, from which PaintSkin works out the image index. The setters request a repaint, and
 * the skin list must stay alive while it is set.
 */
#include "SkinButton.h"

#include "ImageList.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

namespace {
constexpr int kIconTextGap = 4;
}

CSkinButton::CSkinButton(QWidget* parent) : QPushButton(parent)
{
  // Makes Qt repaint the button when the pointer enters or leaves, which the hot look depends on.
  setAttribute(Qt::WA_Hover);
}

CSkinButton::CSkinButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
  setAttribute(Qt::WA_Hover);
}

void CSkinButton::SetStyle(int style)
{
  m_style = style;
  update();
}

void CSkinButton::SetSkin(const CImageList* skin, SkinMode mode)
{
  m_skin = skin;
  m_skinMode = mode;
  update();
}

void CSkinButton::SetColors(const QColor& text, const QColor& disabledText)
{
  m_text = text;
  m_disabledText = disabledText;
  update();
}

int CSkinButton::SkinState(bool enabled, bool pressed, bool checked, bool hot, bool focused)
{
  // The order sets the priority: a disabled button shows 4 even if checked, and a pressed one
  // under the pointer shows 3, not 1.
  if (!enabled)
    return 4;
  if (pressed || checked)
    return 3;
  if (hot)
    return 1;
  if (focused)
    return 2;
  return 0;
}

QSize CSkinButton::sizeHint() const
{
  // A single skin image is drawn unscaled, so the hint has to be at least its size. Strip skins
  // are tiled along the button and add nothing here.
  if (m_skin && (m_style == 0 || m_style == 4) && m_skinMode == kSkinSingle)
    return m_skin->ImageSize().expandedTo(QPushButton::sizeHint());
  return QPushButton::sizeHint();
}

void CSkinButton::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const bool hot = underMouse();
  const bool pressed = isDown();
  switch (m_style) {
    case 1:
    case 3: {
      QStyleOptionButton option;
      initStyleOption(&option);
      // Draws the bevel alone; the full push-button control would also draw the label, which
      // PaintContent adds below.
      style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
      break;
    }
    case 2:
      // At rest or disabled, this style draws no panel and shows just the content.
      if (isEnabled() && (hot || pressed || isChecked())) {
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.state |= QStyle::State_AutoRaise;
        if (pressed)
          option.state |= QStyle::State_Sunken;
        else if (isChecked())
          option.state |= QStyle::State_On;
        else
          option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
      }
      break;
    // Any style number other than 1, 2 and 3 ends up here; without a skin only the content
    // appears.
    default:
      PaintSkin(painter, SkinState(isEnabled(), pressed, isChecked(), hot, hasFocus()));
      break;
  }
  PaintContent(painter);
}

void CSkinButton::PaintSkin(QPainter& painter, int state) const
{
  if (!m_skin)
    return;
  // A single skin holds one image per state, so the state is the index. A strip skin holds three
  // per state, for start, middle and end: state 4 uses images 12, 13 and 14.
  if (m_skinMode == kSkinSingle) {
    m_skin->Draw(painter, state, QPoint(0, 0));
    return;
  }
  const QSize piece = m_skin->ImageSize();
  const bool horizontal = m_skinMode == kSkinHorizontal;
  const int length = horizontal ? width() : height();
  const int step = horizontal ? piece.width() : piece.height();
  // A zero step would keep the tiling loop below from ever advancing.
  if (step <= 0)
    return;
  auto at = [horizontal](int offset) { return horizontal ? QPoint(offset, 0) : QPoint(0, offset); };
  painter.save();
  painter.setClipRect(rect());
  // Middle first, so that the start and end pieces cover its cut edges.
  for (int offset = step; offset < length - step; offset += step) {
    painter.save();
    painter.setClipRect(horizontal ? QRect(step, 0, length - 2 * step, height())
                                   : QRect(0, step, width(), length - 2 * step));
    m_skin->Draw(painter, 3 * state + 1, at(offset));
    painter.restore();
  }
  m_skin->Draw(painter, 3 * state, at(0));
  m_skin->Draw(painter, 3 * state + 2, at(length - step));
  painter.restore();
}

void CSkinButton::PaintContent(QPainter& painter) const
{
  QRect area = rect().adjusted(4, 0, -4, 0);
  if (isDown() && !m_noPressOffset)
    area.translate(1, 1);
  QColor color = isEnabled() ? m_text : m_disabledText;
  // An unset colour falls back to the palette's button text for the enabled or disabled state.
  if (!color.isValid())
    color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
  painter.setPen(color);
  painter.setFont(font());
  const QFontMetrics metrics(font());
  if (!icon().isNull()) {
    const QSize size = iconSize();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + kIconTextGap;
    // Icon, gap and text are centred as one group: in a button 100 wide, an icon of 16 and a text
    // of 40 start at 4 + (92 - 16 - 44) / 2 = 20. If the group is too wide, qMax holds the icon at
    // the left edge and the text is elided.
    const int left = area.left() + qMax(0, (area.width() - size.width() - textWidth) / 2);
    const QRect iconRect(left, area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
    icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (!text().isEmpty()) {
      const QRect textRect(iconRect.right() + 1 + kIconTextGap, area.top(), area.right() - iconRect.right(),
                           area.height());
      painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
    }
    return;
  }
  // m_alignment takes effect only here, for a button without an icon.
  painter.drawText(area, int(m_alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                   metrics.elidedText(text(), Qt::ElideRight, area.width()));
}
