/*
 * Draws the task rows as cards with a thumbnail, name, details and links, and finds which button
 * lies under a point. Painting, hit testing and the name editor take their rectangles from
 * LayoutCard, so what is seen and what reacts to the mouse stay together. The row data comes from
 * the model given to SetTaskModel; until then RowData gives null, and the methods that need a row
 * draw nothing or return empty results. Hover state is kept by CellButtons and read while
 * painting, so a hover change asks for a repaint. The output column has its own delegate, which
 * sends painting back to the list and adds editing of the file name.
 */
#include "TaskListCtrl.h"

#include "EmptyListHint.h"
#include "PageLook.h"
#include "TaskPictures.h"
#include "app/ConvertTaskModel.h"
#include "app/RowTextLayout.h"
#include "app/TaskRowView.h"
#include "engine/task/ConvertTask.h"
#include "ui/CXHeaderCtrl.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace {

// The text in at most `most` lines of the width, broken at words (or inside
// a word too long for a line, such as an address); when it goes on, the last
// line ends in an ellipsis.
QStringList WrappedLines(const QString& text, const QFont& font, int width, int most)
{
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const QFontMetrics metrics(font);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The line takes in its text here, so its length is known, and the next line's start set,
    // after this call.
    line.setLineWidth(width);
    // The last line allowed gets all the remaining text, with line breaks turned into spaces, and
    // is cut to the width. With most = 3, two lines are wrapped and the third holds the rest.
    if (lines.size() == most - 1) {
      lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

constexpr QColor kListBackground(248, 248, 248);
constexpr QColor kSelectedRow(220, 234, 250);
constexpr QColor kHoverRow(238, 243, 250);
constexpr QColor kRowLine(232, 232, 232);
constexpr QColor kNameText(32, 32, 32);
constexpr QColor kDetailText(110, 110, 110);
constexpr QColor kLinkText(20, 110, 200);
constexpr QColor kBarBackground(232, 232, 232);
constexpr int kThumbWidth = 128;
constexpr int kThumbHeight = 72;
constexpr int kCardGap = 11;
// A narrow column gives the thumbnail's room to the texts, down to this width.
constexpr int kSmallestThumbWidth = 80;
constexpr int kLeastTextWidth = 180;

int ThumbWidth(int cellWidth)
{
  // Takes the 6-pixel margins, the gap and the least text width off the cell and clamps what is
  // left. A cell of 300 gives 300 - 12 - 11 - 180 = 97; from 331 on it is the full 128, and at 283
  // or less the smallest, 80.
  return std::clamp(cellWidth - 12 - kCardGap - kLeastTextWidth, kSmallestThumbWidth, kThumbWidth);
}
constexpr int kItemGap = 12;

QColor ProgressColor(int mode)
{
  switch (mode) {
    case 10:
      return {255, 192, 96};
    case 11:
      return {64, 208, 240};
    default:
      return Qt::white;
  }
}

// One source for measuring in LayoutCard and drawing in DrawCard, so that the clickable rectangle
// fits the words.
const QString& PlayText()
{
  static const QString text = QStringLiteral("Play");
  return text;
}

const QString& FolderText()
{
  static const QString text = QStringLiteral("Open Folder");
  return text;
}

}  // namespace

// Paints the output column through the list and edits the output name on one line.
class CTaskListCtrl::CEditDelegate final : public QStyledItemDelegate {
 public:
  explicit CEditDelegate(CTaskListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

  // A column with its own delegate is painted by that delegate, so the drawing has to be handed
  // back for the output column to look like the others.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    m_list->DrawItemReportView(painter, option, index);
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    // The base class picks the editor by the type of the value; anything but a line edit comes out
    // as null here.
    auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (editor) {
      editor->setObjectName(QStringLiteral("outputNameEditor"));
      editor->setAccessibleName(QStringLiteral("Output file name"));
    }
    return editor;
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override
  {
    // Placed from the card's own layout, so that the editor opens over the painted name. It is 3
    // pixels larger around it and reaches to 6 pixels from the cell's right edge.
    const TaskCardLayout card = m_list->CardLayout(index.row(), index.column());
    QRect rect = card.name.adjusted(-3, -3, 3, 3);
    rect.setRight(option.rect.right() - 6);
    editor->setGeometry(rect);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override
  {
    // The base class puts the text in, so the selection has to be made afterwards.
    QStyledItemDelegate::setEditorData(editor, index);
    // Select the title so that typing keeps the extension.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      const QString text = line->text();
      const int dot = text.lastIndexOf(QLatin1Char('.'));
      // "clip.part.mp4" has its last dot at 9, so "clip.part" is selected. Without a dot, or with
      // just a leading one, the whole text is.
      line->setSelection(0, dot > 0 ? dot : text.size());
    }
  }

 private:
  CTaskListCtrl* m_list;
};

CTaskListCtrl::CTaskListCtrl(QWidget* parent) : CCXListCtrl(parent)
{
  setObjectName(QStringLiteral("taskList"));
  setAccessibleName(QStringLiteral("Tasks"));
  // The view measures one row and applies its height to all, so rows must not differ in height.
  setUniformRowHeights(true);
  // Clicks and keys do not open an editor by themselves; EditOutputName does it with an explicit
  // edit call.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTextElideMode(Qt::ElideRight);
  PageLook::StyleList(this);
  // Owned through its parent, the list: setItemDelegateForColumn does not take ownership.
  m_editDelegate = new CEditDelegate(this);
  setItemDelegateForColumn(CConvertTaskModel::kColumnOutput, m_editDelegate);
  Header()->setSectionsMovable(false);
  // The status column takes what the window gives beyond the stored widths.
  Header()->setStretchLastSection(true);
  // A double click on a divider leaves the widths alone.
  disconnect(Header(), SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
}

CTaskListCtrl::~CTaskListCtrl() = default;

void CTaskListCtrl::SetTaskModel(CConvertTaskModel* model)
{
  m_model = model;
  // Comes before the header calls below, because the header has no sections to size until a model
  // is set.
  setModel(model);
  Header()->setSectionResizeMode(CConvertTaskModel::kColumnIcon, QHeaderView::Fixed);
  Header()->resizeSection(CConvertTaskModel::kColumnIcon, kIconColumnWidth);
  Header()->setMinimumSectionSize(40);
}

const ConvertRow* CTaskListCtrl::RowData(int row) const
{
  return m_model ? m_model->Row(row) : nullptr;
}

QRect CTaskListCtrl::CellRect(int row, int column) const
{
  if (!m_model || row < 0 || row >= m_model->Count())
    return {};
  // In viewport coordinates, so it follows scrolling and can be compared with mouse positions.
  return visualRect(m_model->index(row, column));
}

// Works from the cell alone, without asking the view, so painting can pass the rectangle it was
// given. A cell 300 wide at 0 gets a picture of 97 by 54 at x = 6, and its texts start at 6 + 97 +
// 11 = 114 with a width of 299 - 6 - 114 = 179.
TaskCardLayout CTaskListCtrl::LayoutCard(const QRect& cell, bool links, int detailLines) const
{
  const QFontMetrics metrics(font());
  TaskCardLayout card;
  const int thumbWidth = ThumbWidth(cell.width());
  const int thumbHeight = thumbWidth * kThumbHeight / kThumbWidth;
  card.picture = QRect(cell.left() + 6, cell.top() + (kRowHeight - thumbHeight) / 2, thumbWidth, thumbHeight);
  // QRect::right() is the last pixel inside, so 1 is added to get past the picture.
  const int left = card.picture.right() + 1 + kCardGap;
  const int width = std::max(0, cell.right() - 6 - left);
  const int line = metrics.height();
  // A second line of details moves the lines closer to keep the links in the row.
  const bool two = detailLines > 1;
  card.name = QRect(left, cell.top() + (two ? 4 : 10), width, line);
  card.details = QRect(left, cell.top() + (two ? 22 : 32), width, line);
  if (two)
    card.details2 = QRect(left, cell.top() + 40, width, line);
  // Without links both rectangles stay empty: DrawLink skips them and no point lies in them.
  // Clearing one below has the same effect.
  if (links) {
    const int y = cell.top() + (two ? 58 : 52);
    card.playLink = QRect(left, y, metrics.horizontalAdvance(PlayText()), line);
    card.folderLink = QRect(card.playLink.right() + 1 + kItemGap, y, metrics.horizontalAdvance(FolderText()), line);
    // A link that does not fit its column is not offered.
    if (card.folderLink.right() > cell.right() - 4)
      card.folderLink = {};
    if (card.playLink.right() > cell.right() - 4)
      card.playLink = {};
  }
  return card;
}

TaskCardLayout CTaskListCtrl::CardLayout(int row, int column) const
{
  const ConvertRow* rowData = RowData(row);
  const QRect cell = CellRect(row, column);
  if (!rowData || cell.isEmpty())
    return {};
  const bool input = column == CConvertTaskModel::kColumnInput;
  // The number of detail lines shifts the name and links, so the details are packed here just as
  // for painting.
  return LayoutCard(cell, HasLinks(row, input), int(CardDetails(rowData->view, input, cell.width()).size()));
}

QList<QList<RowDetail>> CTaskListCtrl::CardDetails(const TaskRowView& view, bool input, int cellWidth) const
{
  // Equals the text width of LayoutCard: two margins of 6 and 1 for the inclusive right edge make
  // 13. A cell of 300 gives 300 - 13 - 97 - 11 = 179. The two sums have to change together, or
  // details will be packed for a width they do not have.
  const int width = cellWidth - 13 - ThumbWidth(cellWidth) - kCardGap;
  // The number selects the small picture DrawCard puts before the text: 1 for size, 2 for
  // duration, 0 for none.
  const QList<RowDetail> details = {
      {1, input ? view.inputSize : view.outputSize},
      {2, input ? view.inputDuration : view.outputDuration},
      {0, input ? view.inputDimensions : view.outputDimensions},
  };
  // The card has places for two lines, details and details2.
  return PackDetails(details, QFontMetrics(font()), width, 2);
}

// Asked by painting, layout and hit testing alike, so they agree on whether a card has links.
// Output links wait until the conversion is complete.
bool CTaskListCtrl::HasLinks(int row, bool input) const
{
  const ConvertRow* rowData = RowData(row);
  if (!rowData)
    return false;
  // An address has no file to play here and no folder to open.
  return input ? !rowData->view.inputName.isEmpty() && !rowData->reading && !rowData->task->IsWebInput()
               : rowData->view.completed;
}

QStringList CTaskListCtrl::StatusTexts(const TaskRowView& view, int cellWidth) const
{
  // The 8 pixels DrawStatus leaves free on either side.
  const int width = cellWidth - 16;
  if (view.running)
    return StatusLines(view.statusText, QFontMetrics(font()), width);
  // A finished row's text may say why it failed: up to three lines, the rest in the tooltip.
  return WrappedLines(view.statusText, font(), width, 3);
}

// Gives the texts as painted, shortened to the cell: the status lines, or the name followed by one
// string for each line of details. Other columns give an empty list.
QStringList CTaskListCtrl::ShownTexts(int row, int column) const
{
  const ConvertRow* rowData = RowData(row);
  if (!rowData)
    return {};
  const QRect cell = CellRect(row, column);
  if (column == CConvertTaskModel::kColumnStatus)
    return StatusTexts(rowData->view, cell.width());
  if (column != CConvertTaskModel::kColumnInput && column != CConvertTaskModel::kColumnOutput)
    return {};
  const bool input = column == CConvertTaskModel::kColumnInput;
  const auto details = CardDetails(rowData->view, input, cell.width());
  const TaskCardLayout card = CardLayout(row, column);
  QStringList texts{ElideLocation(input ? rowData->view.inputName : rowData->view.outputName, QFontMetrics(font()),
                                  card.name.width())};
  for (const QList<RowDetail>& line : details) {
    QStringList items;
    for (const RowDetail& detail : line)
      items << detail.text;
    texts << items.join(QLatin1Char(' '));
  }
  return texts;
}

QRect CTaskListCtrl::RemoveButtonRect(int row) const
{
  const QRect rect = RowRect(row);
  if (rect.isEmpty())
    return {};
  // Held inside the viewport when the row is wider. With a viewport of 800 and a row ending at
  // 999, right is 799 and the button starts at 773.
  const int right = std::min(rect.right(), viewport()->width() - 1);
  return QRect(right - 24 - 2, rect.top() + 2, 24, 24);
}

void CTaskListCtrl::DrawLink(QPainter& painter, const QRect& rect, const QString& text, bool hot) const
{
  if (rect.isEmpty())
    return;
  QFont linkFont = font();
  linkFont.setUnderline(hot);
  painter.setFont(linkFont);
  painter.setPen(hot ? kLinkText.darker(130) : kLinkText);
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
  // The painter is shared with what is drawn next, which would otherwise be underlined. The pen is
  // left changed, so later text has to set its own.
  painter.setFont(font());
}

void CTaskListCtrl::DrawCard(QPainter& painter, const QRect& cell, const TaskRowView& view, bool input, int row) const
{
  const bool links = HasLinks(row, input);
  const QList<QList<RowDetail>> details = CardDetails(view, input, cell.width());
  // Uses the rectangle being painted; hit testing gets the same layout through CardLayout and
  // visualRect.
  const TaskCardLayout card = LayoutCard(cell, links, int(details.size()));
  const QImage& thumb = input ? view.inputThumbnail : view.outputThumbnail;
  const qreal dpr = devicePixelRatioF();
  if (!thumb.isNull()) {
    // Black shows at the sides, or above and below, where the picture's shape differs from the
    // box.
    painter.fillRect(card.picture, Qt::black);
    // At the shape the video is shown at, which its stored pixels may not have.
    const QSize size = DisplaySizeIn(thumb.size(), input ? view.inputAspect : view.outputAspect, card.picture.size());
    const QRect target(card.picture.center() - QPoint(size.width() / 2, size.height() / 2), size);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, thumb);
    painter.restore();
  } else {
    painter.fillRect(card.picture, QColor(236, 236, 236));
    // An input still being read, or an output without a name yet, keeps the plain grey box.
    // RowData is not null here, since DrawItemReportView has checked the row.
    const bool known = input ? !RowData(row)->reading : !view.outputName.isEmpty();
    if (known) {
      const QPixmap kind = TaskPictures::Kind(input ? view.inputKind : view.outputKind, dpr);
      painter.drawPixmap(card.picture.center() - QPoint(15, 15), kind);
    }
  }
  const QString& name = input ? view.inputName : view.outputName;
  painter.setPen(kNameText);
  painter.drawText(card.name, Qt::AlignLeft | Qt::AlignVCenter,
                   ElideLocation(name, painter.fontMetrics(), card.name.width()));

  // Size and duration, each behind its small picture, then the frame size;
  // each whole, on a second line when the first has no room.
  painter.setPen(kDetailText);
  for (qsizetype i = 0; i < details.size(); ++i) {
    const QRect& line = i == 0 ? card.details : card.details2;
    int x = line.left();
    for (const RowDetail& detail : details[i]) {
      if (detail.glyph) {
        const QPixmap glyph = detail.glyph == 1 ? TaskPictures::SizeGlyph(dpr) : TaskPictures::DurationGlyph(dpr);
        painter.drawPixmap(QPoint(x, line.center().y() - 5), glyph);
      }
      const int textLeft = x + (detail.glyph ? kDetailGlyphRoom : 0);
      // The right edge is inclusive, hence the 1. A detail starting beyond the line gets width 0
      // rather than a negative one.
      painter.drawText(QRect(textLeft, line.top(), std::max(0, line.right() - textLeft + 1), line.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, detail.text);
      x += DetailWidth(detail, painter.fontMetrics()) + kDetailGap;
    }
  }

  if (links) {
    const int hoverRow = CellButtons().HoverRow();
    // 0 means no button, as in HitCellButton, so links in rows that are not hovered are drawn
    // plain.
    const int hoverCode = hoverRow == row ? CellButtons().HoverCode() : 0;
    DrawLink(painter, card.playLink, PlayText(), hoverCode == (input ? kInputPlay : kOutputPlay));
    DrawLink(painter, card.folderLink, FolderText(), hoverCode == (input ? kInputFolder : kOutputFolder));
  }
}

void CTaskListCtrl::DrawStatus(QPainter& painter, const QRect& cell, const TaskRowView& view) const
{
  const int line = painter.fontMetrics().height();
  painter.setPen(view.image == 240 ? QColor(190, 40, 30) : kNameText);
  const QStringList lines = StatusTexts(view, cell.width());
  if (!view.running) {
    for (qsizetype i = 0; i < lines.size(); ++i)
      painter.drawText(QRect(cell.left() + 8, cell.top() + 12 + int(i) * line, cell.width() - 16, line),
                       Qt::AlignLeft | Qt::AlignTop, lines[i]);
    return;
  }
  // Two lines of status start higher; the bar stays under them.
  const int top = lines.size() > 1 ? 8 : 14;
  for (qsizetype i = 0; i < lines.size(); ++i)
    painter.drawText(QRect(cell.left() + 8, cell.top() + top + int(i) * line, cell.width() - 16, line),
                     Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  const int barTop = std::max(40, top + int(lines.size()) * line + 6);
  const QRectF bar(cell.left() + 8, cell.top() + barTop, cell.width() - 16, 12);
  if (bar.width() <= 4)
    return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBarBackground);
  painter.drawRoundedRect(bar, 4, 4);
  // The check on the total also keeps the division from zero. For 30 of 120 the share is 0.25, and
  // in a cell of 200 the bar of 184 is filled for 46 pixels; a count beyond the total fills it
  // whole.
  if (view.progressTotal > 0 && view.progressDone > 0) {
    const double share = std::clamp(static_cast<double>(view.progressDone) / view.progressTotal, 0.0, 1.0);
    QPainterPath clip;
    // The fill is a plain rectangle, so it is clipped to the bar's rounded outline to keep it
    // inside the corners.
    clip.addRoundedRect(bar, 4, 4);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()),
                     ProgressColor(view.progressMode));
    painter.restore();
  }
  if (!view.percentText.isEmpty()) {
    QFont small = font();
    // A font sized in pixels reports -1 points; the floor of 6 keeps the size valid then as well.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    painter.setFont(small);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(bar, Qt::AlignCenter, view.percentText);
    painter.setFont(font());
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void CTaskListCtrl::DrawItemReportView(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
  const ConvertRow* row = RowData(index.row());
  if (!row)
    return;
  // The painter goes on to other cells, so pen, font and clipping changes must end with this one.
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  // The hovered row from CellButtons colours all its cells, not just the one under the mouse.
  // Selection wins over hover.
  const bool hovered = CellButtons().HoverRow() == index.row() || (option.state & QStyle::State_MouseOver);
  painter->fillRect(option.rect, selected ? kSelectedRow : hovered ? kHoverRow : kListBackground);
  painter->setPen(kRowLine);
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->setFont(font());
  const TaskRowView& view = row->view;
  switch (index.column()) {
    case CConvertTaskModel::kColumnIcon: {
      const QPixmap icon = TaskPictures::Status(view.image, devicePixelRatioF());
      if (!icon.isNull())
        painter->drawPixmap(option.rect.center() - QPoint(11, 11), icon);
      break;
    }
    case CConvertTaskModel::kColumnInput:
      DrawCard(*painter, option.rect, view, true, index.row());
      break;
    case CConvertTaskModel::kColumnOutput:
      DrawCard(*painter, option.rect, view, false, index.row());
      break;
    case CConvertTaskModel::kColumnStatus:
      DrawStatus(*painter, option.rect, view);
      break;
    default:
      break;
  }
  // The remove button of the hovered row sits over the last visible cell.
  if (index.column() == CConvertTaskModel::kColumnStatus && CellButtons().HoverRow() == index.row()) {
    const QRect button = RemoveButtonRect(index.row());
    // The button is placed by the row and the viewport, not by this cell, so it may reach outside
    // the cell's clip. The restore below brings clipping back.
    painter->setClipping(false);
    painter->drawPixmap(button.topLeft(),
                        TaskPictures::RemoveButton(CellButtons().HoverCode() == kRemove, devicePixelRatioF()));
  }
  painter->restore();
}

int CTaskListCtrl::HitCellButton(int row, const QPoint& pos) const
{
  const ConvertRow* rowData = RowData(row);
  if (!rowData)
    return 0;
  // Tested first because the button is painted over the cards and may cover a link.
  if (RemoveButtonRect(row).contains(pos))
    return kRemove;
  if (HasLinks(row, true)) {
    const TaskCardLayout input = CardLayout(row, CConvertTaskModel::kColumnInput);
    if (input.playLink.contains(pos))
      return kInputPlay;
    if (input.folderLink.contains(pos))
      return kInputFolder;
  }
  if (HasLinks(row, false)) {
    const TaskCardLayout output = CardLayout(row, CConvertTaskModel::kColumnOutput);
    if (output.playLink.contains(pos))
      return kOutputPlay;
    if (output.folderLink.contains(pos))
      return kOutputFolder;
  }
  return 0;
}

void CTaskListCtrl::CellButtonHover(int, int)
{
  // The hover look and the remove button belong to the whole row.
  viewport()->update();
}

bool CTaskListCtrl::EditOutputName(int row)
{
  const ConvertRow* rowData = RowData(row);
  if (!rowData || !rowData->view.completed)
    return false;
  // m_model is set here, as RowData found a row in it.
  const QModelIndex index = m_model->index(row, CConvertTaskModel::kColumnOutput);
  setCurrentIndex(index);
  edit(index);
  // edit() returns nothing, so the view's state tells whether an editor really opened, for
  // instance when the model does not let the cell be edited.
  return state() == QAbstractItemView::EditingState;
}

void CTaskListCtrl::mousePressEvent(QMouseEvent* event)
{
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  // Read before the base class handles the press, which may select the row. The click that selects
  // a row thus does not count as a click on its name; the next one does.
  const bool wasSelected = index.isValid() && selectionModel() && selectionModel()->isRowSelected(index.row(), {});
  CCXListCtrl::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !wasSelected || index.column() != CConvertTaskModel::kColumnOutput ||
      event->modifiers() != Qt::NoModifier)
    return;
  const TaskCardLayout card = CardLayout(index.row(), index.column());
  // The rectangle spans the whole text width of the card, so a click to the right of a short name
  // counts too.
  if (card.name.contains(pos))
    emit outputNameClicked(index.row());
}

void CTaskListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
  // A double click below the rows is used up here and does not reach the base class.
  if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    emit emptyAreaDoubleClicked();
    return;
  }
  CCXListCtrl::mouseDoubleClickEvent(event);
}

void CTaskListCtrl::paintEvent(QPaintEvent* event)
{
  // The base class paints first, so that the hint lies on top of the list's ground. A list without
  // a model counts as empty.
  CCXListCtrl::paintEvent(event);
  if (m_model && m_model->Count() > 0)
    return;
  // An empty list says what to do.
  DrawEmptyListHint(
      viewport(), QStringLiteral("No playlists yet"),
      QStringLiteral("Click \"Add M3U8 Files\" or \"Add Folder\", or drop .m3u8 files and folders here."));
}
