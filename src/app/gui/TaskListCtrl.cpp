#include "TaskListCtrl.h"

#include "EmptyListHint.h"
#include "TaskPictures.h"
#include "app/ConvertTaskModel.h"
#include "engine/ConvertTask.h"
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
    line.setLineWidth(width);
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

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    m_list->DrawItemReportView(painter, option, index);
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (editor) {
      editor->setObjectName(QStringLiteral("outputNameEditor"));
      editor->setAccessibleName(QStringLiteral("Output file name"));
    }
    return editor;
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
  {
    const TaskCardLayout card = m_list->LayoutCard(option.rect, false);
    QRect rect = card.name.adjusted(-3, -3, 3, 3);
    rect.setRight(option.rect.right() - 6);
    editor->setGeometry(rect);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override
  {
    QStyledItemDelegate::setEditorData(editor, index);
    // Select the title so that typing keeps the extension.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      const QString text = line->text();
      const int dot = text.lastIndexOf(QLatin1Char('.'));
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
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTextElideMode(Qt::ElideRight);
  QPalette colors = palette();
  colors.setColor(QPalette::Base, kListBackground);
  setPalette(colors);
  setFrameShape(QFrame::NoFrame);
  m_editDelegate = new CEditDelegate(this);
  setItemDelegateForColumn(CConvertTaskModel::kColumnOutput, m_editDelegate);
  Header()->SetBackgroundColor(QColor(250, 250, 250));
  Header()->SetNoBottomLine(false);
  Header()->SetBottomLineColor(QColor(224, 224, 224));
  Header()->SetFixedHeight(26);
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
  return visualRect(m_model->index(row, column));
}

TaskCardLayout CTaskListCtrl::LayoutCard(const QRect& cell, bool links) const
{
  const QFontMetrics metrics(font());
  TaskCardLayout card;
  card.picture = QRect(cell.left() + 6, cell.top() + (kRowHeight - kThumbHeight) / 2, kThumbWidth, kThumbHeight);
  const int left = card.picture.right() + 1 + kCardGap;
  const int width = std::max(0, cell.right() - 6 - left);
  const int line = metrics.height();
  card.name = QRect(left, cell.top() + 10, width, line);
  card.details = QRect(left, cell.top() + 32, width, line);
  if (links) {
    const int y = cell.top() + 52;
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

QRect CTaskListCtrl::RemoveButtonRect(int row) const
{
  const QRect rect = RowRect(row);
  if (rect.isEmpty())
    return {};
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
  painter.setFont(font());
}

void CTaskListCtrl::DrawCard(QPainter& painter, const QRect& cell, const TaskRowView& view, bool input, int row) const
{
  // An address has no file to play here and no folder to open.
  const bool links =
      input ? !view.inputName.isEmpty() && !RowData(row)->reading && !RowData(row)->task->IsWebInput() : view.completed;
  const TaskCardLayout card = LayoutCard(cell, links);
  const QImage& thumb = input ? view.inputThumbnail : view.outputThumbnail;
  const qreal dpr = devicePixelRatioF();
  if (!thumb.isNull()) {
    painter.fillRect(card.picture, Qt::black);
    const QSize size = thumb.size().scaled(card.picture.size(), Qt::KeepAspectRatio);
    const QRect target(card.picture.center() - QPoint(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, thumb);
  } else {
    painter.fillRect(card.picture, QColor(236, 236, 236));
    const bool known = input ? !RowData(row)->reading : !view.outputName.isEmpty();
    if (known) {
      const QPixmap kind = TaskPictures::Kind(input ? view.inputKind : view.outputKind, dpr);
      painter.drawPixmap(card.picture.center() - QPoint(15, 15), kind);
    }
  }
  const QString& name = input ? view.inputName : view.outputName;
  painter.setPen(kNameText);
  painter.drawText(card.name, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(name, Qt::ElideMiddle, card.name.width()));

  // Size and duration, each behind its small picture.
  painter.setPen(kDetailText);
  int x = card.details.left();
  const auto item = [&](const QPixmap& glyph, const QString& text) {
    if (text.isEmpty() || x >= card.details.right())
      return;
    painter.drawPixmap(QPoint(x, card.details.center().y() - 5), glyph);
    x += 16;
    const int room = card.details.right() - x;
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, room);
    painter.drawText(QRect(x, card.details.top(), room, card.details.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    x += painter.fontMetrics().horizontalAdvance(shown) + kItemGap;
  };
  item(TaskPictures::SizeGlyph(dpr), input ? view.inputSize : view.outputSize);
  item(TaskPictures::DurationGlyph(dpr), input ? view.inputDuration : view.outputDuration);
  const QString& dimensions = input ? view.inputDimensions : view.outputDimensions;
  if (!dimensions.isEmpty() && x + painter.fontMetrics().horizontalAdvance(dimensions) < card.details.right())
    painter.drawText(QRect(x, card.details.top(), card.details.right() - x, card.details.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, dimensions);

  if (links) {
    const int hoverRow = CellButtons().HoverRow();
    const int hoverCode = hoverRow == row ? CellButtons().HoverCode() : 0;
    DrawLink(painter, card.playLink, PlayText(), hoverCode == (input ? kInputPlay : kOutputPlay));
    DrawLink(painter, card.folderLink, FolderText(), hoverCode == (input ? kInputFolder : kOutputFolder));
  }
}

void CTaskListCtrl::DrawStatus(QPainter& painter, const QRect& cell, const TaskRowView& view) const
{
  const int line = painter.fontMetrics().height();
  painter.setPen(view.image == 240 ? QColor(190, 40, 30) : kNameText);
  if (!view.running) {
    // A finished row's text may say why it failed: up to three lines, the rest in the tooltip.
    const QStringList lines = WrappedLines(view.statusText, painter.font(), cell.width() - 16, 3);
    for (qsizetype i = 0; i < lines.size(); ++i)
      painter.drawText(QRect(cell.left() + 8, cell.top() + 12 + int(i) * line, cell.width() - 16, line),
                       Qt::AlignLeft | Qt::AlignTop, lines[i]);
    return;
  }
  const QRect text(cell.left() + 8, cell.top() + 14, cell.width() - 16, line);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(view.statusText, Qt::ElideRight, text.width()));
  const QRectF bar(cell.left() + 8, cell.top() + 40, cell.width() - 16, 12);
  if (bar.width() <= 4)
    return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBarBackground);
  painter.drawRoundedRect(bar, 4, 4);
  if (view.progressTotal > 0 && view.progressDone > 0) {
    const double share = std::clamp(static_cast<double>(view.progressDone) / view.progressTotal, 0.0, 1.0);
    QPainterPath clip;
    clip.addRoundedRect(bar, 4, 4);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()),
                     ProgressColor(view.progressMode));
    painter.restore();
  }
  if (!view.percentText.isEmpty()) {
    QFont small = font();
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
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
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
  if (RemoveButtonRect(row).contains(pos))
    return kRemove;
  if (!rowData->reading && !rowData->task->IsWebInput()) {
    const TaskCardLayout input = LayoutCard(CellRect(row, CConvertTaskModel::kColumnInput), true);
    if (input.playLink.contains(pos))
      return kInputPlay;
    if (input.folderLink.contains(pos))
      return kInputFolder;
  }
  if (rowData->view.completed) {
    const TaskCardLayout output = LayoutCard(CellRect(row, CConvertTaskModel::kColumnOutput), true);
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
  const QModelIndex index = m_model->index(row, CConvertTaskModel::kColumnOutput);
  setCurrentIndex(index);
  edit(index);
  return state() == QAbstractItemView::EditingState;
}

void CTaskListCtrl::mousePressEvent(QMouseEvent* event)
{
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  const bool wasSelected = index.isValid() && selectionModel() && selectionModel()->isRowSelected(index.row(), {});
  CCXListCtrl::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !wasSelected || index.column() != CConvertTaskModel::kColumnOutput ||
      event->modifiers() != Qt::NoModifier)
    return;
  const TaskCardLayout card = LayoutCard(CellRect(index.row(), index.column()), false);
  if (card.name.contains(pos))
    emit outputNameClicked(index.row());
}

void CTaskListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    emit emptyAreaDoubleClicked();
    return;
  }
  CCXListCtrl::mouseDoubleClickEvent(event);
}

void CTaskListCtrl::paintEvent(QPaintEvent* event)
{
  CCXListCtrl::paintEvent(event);
  if (m_model && m_model->Count() > 0)
    return;
  // An empty list says what to do.
  DrawEmptyListHint(
      viewport(), QStringLiteral("No playlists yet"),
      QStringLiteral("Click \"Add M3U8 Files\" or \"Add Folder\", or drop .m3u8 files and folders here."));
}
