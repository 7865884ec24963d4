/*
 * Shows a combo box whose rows are headings or media items, each with a name, an optional right
 * column after a tab and an optional picture. SetItems stores text and per-row roles in the model,
 * and lookups and drawing read them back from there. DrawItemText paints both the closed box and,
 * through the delegate, the rows of the open list. ContentWidth repeats its margins, indent and
 * right column as a sum, so a layout change has to be made in both.
 */
#include "FormatComboBox.h"

#include "catalog/FormatSettingsLogic.h"
#include "catalog/MediaItem.h"
#include "catalog/MediaTypes.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kTextMargin = 4;
// Items under a heading start this far in when the list shows pictures.
constexpr int kFormatIndent = 20;
constexpr int kIconSize = 16;
constexpr QColor kBandColor(0xF0, 0xF0, 0xF0);
constexpr QColor kBandLineColor(0xE0, 0xE0, 0xE0);
// Between the longest name and the right column.
constexpr int kColumnGap = 16;
// The open list shows about this many rows, then scrolls.
constexpr int kPopupRows = 20;

bool IsBand(const QModelIndex& index)
{
  return index.isValid() && index.data(CFormatComboBox::kCategoryRole).toBool();
}

// The open list: the keys that move the current item never stop on a
// heading, which Enter could not choose.
class CBandSkippingView final : public QListView {
 public:
  using QListView::QListView;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
  {
    // The base class picks the target row; an invalid index does not count as a heading and is
    // returned as it came.
    const QModelIndex landed = QListView::moveCursor(action, modifiers);
    if (!IsBand(landed))
      return landed;
    // MoveEnd counts as backwards because, if the last row is a heading, the nearest item lies
    // above it.
    const bool backwards =
        action == MoveUp || action == MovePageUp || action == MoveEnd || action == MoveLeft || action == MovePrevious;
    QModelIndex found = Step(landed, backwards ? -1 : 1);
    // Nothing beyond the heading (Home onto the first one): the nearest the other way.
    if (!found.isValid())
      found = Step(landed, backwards ? 1 : -1);
    // With no item to stop on in either direction, the current row stays.
    return found.isValid() ? found : currentIndex();
  }

 private:
  // Walks row by row from `from`, passing over headings and disabled rows, and returns an invalid
  // index when it runs off the list.
  QModelIndex Step(const QModelIndex& from, int direction) const
  {
    for (int row = from.row() + direction; row >= 0 && row < model()->rowCount(rootIndex()); row += direction) {
      const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
      if (!IsBand(index) && (index.flags() & Qt::ItemIsEnabled))
        return index;
    }
    return {};
  }
};

}  // namespace

// Paints the background of a row in the open list and leaves text and picture to the combo's
// DrawItemText. The combo is its QObject parent and deletes it; m_combo is a plain back pointer.
class CFormatComboBox::CDelegate final : public QStyledItemDelegate {
 public:
  explicit CDelegate(CFormatComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // DrawItemText changes the painter's font and pen, so the state is restored for the next row.
    painter->save();
    const bool category = index.data(kCategoryRole).toBool();
    const bool selected = !category && (option.state & QStyle::State_Selected);
    if (category) {
      painter->fillRect(option.rect, kBandColor);
      // The first row gets no line, as nothing above it needs separating.
      if (index.row() > 0) {
        painter->setPen(kBandLineColor);
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
      }
    } else if (selected) {
      painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
    } else {
      painter->fillRect(option.rect, option.palette.color(QPalette::Base));
    }
    // Passed as enabled; DrawItemText itself greys a row that carries an unavailable text.
    m_combo->DrawItemText(*painter, option.rect, index.row(), selected, true);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves at least 8 pixels beyond the font height, shared above and below the centred text.
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 8));
    return size;
  }

 private:
  CFormatComboBox* m_combo;
};

CFormatComboBox::CFormatComboBox(QWidget* parent) : QComboBox(parent)
{
  // Read once at construction; after that only SetRightTextColor changes it.
  m_rightColor = palette().color(QPalette::Disabled, QPalette::Text);
  setView(new CBandSkippingView(this));
  setItemDelegate(new CDelegate(this));
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setMaxVisibleItems(kPopupRows);
  // Styles that open the list as a menu over the box make it as tall as
  // the screen; a scrolling list under the box keeps to its rows.
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void CFormatComboBox::SetItems(const std::vector<FormatListItem>& items)
{
  {
    // Adding to an empty box makes its first row current, and listeners would hear of it before
    // that row has its roles. With signals blocked, the caller has to read the current index
    // itself after a refill.
    const QSignalBlocker blocker(this);
    clear();
    for (const FormatListItem& item : items)
      AddItem(item.text, item.item, item.isCategory);
  }
  updateGeometry();
}

void CFormatComboBox::AddItem(const QString& text, CMediaItem* item, bool isCategory)
{
  addItem(text);
  const int row = count() - 1;
  // The address is stored as a plain integer and the box does not own the item. Items must live as
  // long as their rows, since ImageIndexAt reads through the pointer.
  setItemData(row, QVariant::fromValue(reinterpret_cast<quintptr>(item)), kItemRole);
  setItemData(row, isCategory, kCategoryRole);
  // The displayed text keeps its tab as the column separator; assistive tools get a space instead.
  setItemData(row, QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')), Qt::AccessibleTextRole);
  if (isCategory) {
    // Clearing all flags makes a heading neither selectable nor enabled. The cast succeeds for the
    // model that QComboBox creates by default.
    if (auto* standard = qobject_cast<QStandardItemModel*>(model()))
      standard->item(row)->setFlags(Qt::NoItemFlags);
  }
}

CMediaItem* CFormatComboBox::ItemAt(int index) const
{
  // A row out of range has no data, which converts to 0 and so to a null pointer.
  return reinterpret_cast<CMediaItem*>(itemData(index, kItemRole).value<quintptr>());
}

bool CFormatComboBox::IsCategoryAt(int index) const
{
  return itemData(index, kCategoryRole).toBool();
}

void CFormatComboBox::SetImageList(const QList<QIcon>* icons)
{
  // Only the pointer is kept, so the list must outlive its use here; null turns the pictures and
  // the indent off.
  m_icons = icons;
  updateGeometry();
  update();
}

// Gives -1 for no picture, 2 for a device of either type, otherwise 1 for media type 2 and 0 for
// the rest. The number is not checked against the list's size here; DrawItemText does that.
int CFormatComboBox::ImageIndexAt(int index) const
{
  const CMediaItem* item = ItemAt(index);
  if (!m_icons || !item || IsCategoryAt(index))
    return -1;
  const int type = item->GetMediaType();
  if (type == -1)
    return -1;
  const bool device = (item->flags & MEDIA_DEVICE) != 0;
  if (type == 2)
    return device ? 2 : 1;
  return device ? 2 : 0;
}

int CFormatComboBox::LeftIndent(int index) const
{
  return m_icons && !IsCategoryAt(index) ? kFormatIndent : 0;
}

void CFormatComboBox::SetRightColumnWidth(int pixels)
{
  m_rightWidth = pixels;
  updateGeometry();
  update();
}

// The width that was set is only a minimum; the widest text after a tab, plus 4 pixels, can exceed
// it. With 40 set and texts of 30 and 52 pixels the result is 56. All rows share this width, which
// keeps the column aligned.
int CFormatComboBox::RightColumnWidth() const
{
  int width = m_rightWidth;
  for (int i = 0; i < count(); ++i) {
    const QString text = itemText(i);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
      width = std::max(width, fontMetrics().horizontalAdvance(text.mid(tab + 1)) + 4);
  }
  return width;
}

void CFormatComboBox::SetRightTextColor(const QColor& color)
{
  m_rightColor = color;
  update();
}

void CFormatComboBox::SetRightAlign(bool on)
{
  m_rightAlign = on;
  update();
}

void CFormatComboBox::DrawItemText(QPainter& painter, const QRect& rect, int index, bool selected, bool enabled) const
{
  if (index < 0 || index >= count())
    return;
  const QString text = itemText(index);
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  const QString left = tab < 0 ? text : text.left(tab);
  const QString right = tab < 0 ? QString() : text.mid(tab + 1);
  const bool category = IsCategoryAt(index);
  // Any text under this role greys the row, even if the caller passed it as enabled.
  if (!itemData(index, kUnavailableRole).toString().isEmpty())
    enabled = false;
  const QPalette& pal = palette();
  const QColor textColor = !enabled   ? pal.color(QPalette::Disabled, QPalette::Text)
                           : selected ? pal.color(QPalette::HighlightedText)
                                      : pal.color(QPalette::Text);
  QFont font = painter.font();
  font.setBold(category);
  painter.setFont(font);
  // Built from the font after the bold change, so that eliding measures what is drawn.
  const QFontMetrics metrics(font);
  // A row without right text gives its name the whole width.
  const int rightWidth = right.isEmpty() ? 0 : RightColumnWidth();
  const int image = ImageIndexAt(index);
  if (image >= 0 && image < m_icons->size()) {
    const QRect iconRect(rect.left() + kTextMargin, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize);
    m_icons->at(image).paint(&painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
  }
  // For a 300 pixel row with pictures and a right column of 60, the name gets 300 - 24 - 4 - 60 =
  // 212 pixels before it is elided.
  QRect leftRect = rect.adjusted(kTextMargin + LeftIndent(index), 0, -kTextMargin, 0);
  leftRect.setRight(leftRect.right() - rightWidth);
  painter.setPen(category ? QColor(96, 96, 96) : textColor);
  painter.drawText(leftRect, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(left, Qt::ElideRight, leftRect.width()));
  if (!right.isEmpty()) {
    // QRect::right() is left + width - 1, hence the + 1: in a row from 0 to 299 with width 60 the
    // column starts at 236, right after the name's last pixel at 235.
    const QRect rightRect(rect.right() - kTextMargin - rightWidth + 1, rect.top(), rightWidth, rect.height());
    const QColor rightColor = !enabled   ? pal.color(QPalette::Disabled, QPalette::WindowText)
                              : selected ? pal.color(QPalette::HighlightedText)
                                         : m_rightColor;
    painter.setPen(rightColor);
    painter.drawText(rightRect, (m_rightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, right);
  }
}

QSize CFormatComboBox::sizeHint() const
{
  QSize size = QComboBox::sizeHint();
  size.setWidth(size.width() + RightColumnWidth() + (m_icons ? kFormatIndent : 0));
  return size;
}

QSize CFormatComboBox::minimumSizeHint() const
{
  // The right column and the picture never squeeze the name out.
  QSize size = QComboBox::minimumSizeHint();
  size.setWidth(size.width() + RightColumnWidth() + (m_icons ? kFormatIndent : 0));
  return size;
}

// Measures headings in bold, as they are drawn. An indented name of 100 pixels with a right column
// of 56 needs 8 + 20 + 100 + 16 + 56 = 200.
int CFormatComboBox::ContentWidth() const
{
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics plain(font());
  const QFontMetrics heading(bold);
  const int right = RightColumnWidth();
  int width = 0;
  for (int i = 0; i < count(); ++i) {
    const QString text = itemText(i);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString left = tab < 0 ? text : text.left(tab);
    int row = 2 * kTextMargin + LeftIndent(i) + (IsCategoryAt(i) ? heading : plain).horizontalAdvance(left);
    if (tab >= 0)
      row += kColumnGap + right;
    width = std::max(width, row);
  }
  return width;
}

void CFormatComboBox::showPopup()
{
  // Has to run first, because the geometry adjusted below is the one the base class gives the open
  // list.
  QComboBox::showPopup();
  // As wide as the longest name and its right column, not as the box: in a
  // wide window the extensions would stand far from their names.
  QWidget* popup = view()->window();
  // If the view has no visible window of its own, the resize below would hit the wrong window or
  // none.
  if (!popup || popup == window() || !popup->isVisible())
    return;
  // The space around the rows, such as frame and scroll bar, which is added back to the content
  // width.
  const int chrome = popup->width() - view()->viewport()->width();
  QRect geometry = popup->geometry();
  geometry.setWidth(ContentWidth() + chrome);
  if (const QScreen* shown = screen()) {
    const QRect area = shown->availableGeometry();
    // The left edge is corrected last, so a list wider than the screen still shows the start of
    // its names.
    if (geometry.right() > area.right())
      geometry.moveRight(area.right());
    if (geometry.left() < area.left())
      geometry.moveLeft(area.left());
  }
  popup->setGeometry(geometry);
}

void CFormatComboBox::paintEvent(QPaintEvent*)
{
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  // Draws the box without its label, which DrawItemText adds below with the text split at the tab.
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  painter.setClipRect(field);
  // With no current row the index is -1 and DrawItemText returns at once, leaving the field blank.
  DrawItemText(painter, field, currentIndex(), false, isEnabled());
}
