/*
 * Shows the catalogue as a tree of categories and formats beside the selected format's presets,
 * with a column of command buttons. Selecting in the tree tells the logic which format is current
 * and rebuilds the list. Each command hands the selected row numbers to the logic, then reloads
 * the list with the rows that should be selected afterwards. Every reload ends by working out
 * again which buttons apply. Closing by any route goes through done, where the logic finishes its
 * work once.
 */
#include "FormatsManagerDlg.h"

#include "PresetDlg.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "ui/CXHeaderCtrl.h"
#include "ui/CXListCtrl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the address of the category or format behind a tree item. The tree does not own it, so the
// object must live as long as the item is used.
constexpr int kItemRole = Qt::UserRole + 1;
constexpr int kMarkSize = 16;

// The default preset's mark: a small round tick; other rows get an empty
// picture of the same size so that the names line up.
QIcon DefaultMark(bool on)
{
  // The picture has 32 by 32 device pixels at a ratio of 2, so the painter works in coordinates
  // from 0 to 16. The 12 wide circle at 2, 2 thus leaves a margin of 2 on each side.
  QPixmap pixmap(kMarkSize * 2, kMarkSize * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  if (on) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(46, 139, 87));
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    QPen tick(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(tick);
    painter.drawPolyline(QPolygonF({QPointF(5, 8.2), QPointF(7.2, 10.4), QPointF(11, 5.8)}));
  }
  return QIcon(pixmap);
}

// Accepts null, so the tree's current item can be passed in directly even when there is none.
CMediaItem* ItemOf(const QTreeWidgetItem* item)
{
  return item ? reinterpret_cast<CMediaItem*>(item->data(0, kItemRole).value<quintptr>()) : nullptr;
}

}  // namespace

CFormatsManagerDlg::CFormatsManagerDlg(CMediaFormatCatalog& catalog, QWidget* parent)
    : CCXDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                            Qt::WindowCloseButtonHint),
      m_logic(catalog)
{
  setObjectName(QStringLiteral("formatsManagerDialog"));
  setWindowTitle(QStringLiteral("Video & Audio Formats"));
  setSizeGripEnabled(true);
  setMinimumSize(600, 400);
  // The editor dialog writes into the preset itself when accepted, so a true result means the
  // caller must reload the list to show the new values.
  editPreset = [this](const CMediaFormat& format, CMediaPreset& preset) {
    CPresetDlg dialog(format, preset, this);
    return dialog.exec() == QDialog::Accepted;
  };

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);

  auto* left = new QVBoxLayout();
  left->setSpacing(4);
  auto* formatsLabel = new QLabel(QStringLiteral("Formats:"), this);
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName(QStringLiteral("formatsTree"));
  m_tree->setAccessibleName(QStringLiteral("Formats"));
  m_tree->setHeaderHidden(true);
  m_tree->setFixedWidth(230);
  m_tree->setToolTip(QStringLiteral(
      "Formats\n- Check formats that are frequently used\n- Uncheck formats that are rarely or never used"));
  formatsLabel->setBuddy(m_tree);
  left->addWidget(formatsLabel);
  left->addWidget(m_tree, 1);
  layout->addLayout(left);

  auto* middle = new QVBoxLayout();
  middle->setSpacing(4);
  auto* presetsLabel = new QLabel(QStringLiteral("Presets:"), this);
  m_list = new CCXListCtrl(this);
  m_list->setObjectName(QStringLiteral("presetList"));
  m_list->setAccessibleName(QStringLiteral("Presets"));
  m_model = new QStandardItemModel(0, 2, m_list);
  m_model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Profile")});
  m_list->setModel(m_model);
  m_list->setIconSize(QSize(kMarkSize, kMarkSize));
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->header()->setSectionsMovable(true);
  // The summary fills the list and ends in an ellipsis; its tooltip has all of it.
  m_list->header()->setStretchLastSection(true);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setColumnWidth(0, 180);
  m_list->setTextElideMode(Qt::ElideRight);
  presetsLabel->setBuddy(m_list);
  middle->addWidget(presetsLabel);
  middle->addWidget(m_list, 1);
  layout->addLayout(middle, 1);

  auto* right = new QVBoxLayout();
  right->setSpacing(6);
  // Skips the height of the label and the gap below it, so that the buttons start beside the list
  // and not beside its label.
  right->addSpacing(presetsLabel->sizeHint().height() + 4);
  // The order matters: UpdateCommands enables the buttons by position, so an entry added, removed
  // or moved here needs the same change in its array.
  const struct {
    const char* name;
    const char* text;
    const char* tip;
    void (CFormatsManagerDlg::*handler)();
  } buttons[] = {
      {"addPresetButton", "Add Preset", "Add a new preset", &CFormatsManagerDlg::OnAddPreset},
      {"deleteButton", "Delete", "Delete selected preset(s)", &CFormatsManagerDlg::OnDelete},
      {"editButton", "Edit", "Edit selected preset", &CFormatsManagerDlg::OnEdit},
      {"defaultButton", "Default", "Set as default", &CFormatsManagerDlg::OnDefault},
      {"moveUpButton", "Move Up", nullptr, &CFormatsManagerDlg::OnMoveUp},
      {"moveDownButton", "Move Down", nullptr, &CFormatsManagerDlg::OnMoveDown},
      {"resetButton", "Reset", "Replace this format's presets with the built-in ones", &CFormatsManagerDlg::OnReset},
      {"resetAllButton", "Reset All", "Replace the presets of every format with the built-in ones",
       &CFormatsManagerDlg::OnResetAll},
  };
  for (const auto& entry : buttons) {
    auto* button = new QPushButton(QString::fromLatin1(entry.text), this);
    button->setObjectName(QString::fromLatin1(entry.name));
    button->setAccessibleName(button->text());
    // In a dialog, a push button with autoDefault takes over as the default when it gets the
    // focus. Turning that off keeps Enter on Close.
    button->setAutoDefault(false);
    button->setMinimumWidth(96);
    if (entry.tip)
      AddTool(button, QString::fromLatin1(entry.tip));
    connect(button, &QPushButton::clicked, this, entry.handler);
    right->addWidget(button);
    m_buttons << button;
  }
  right->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setAccessibleName(close->text());
  close->setDefault(true);
  close->setMinimumWidth(96);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(close);
  layout->addLayout(right);

  FillTree();
  connect(m_tree, &QTreeWidget::currentItemChanged, this, &CFormatsManagerDlg::OnTreeSelection);
  // itemChanged reports any change to an item's data, so the check state is read from the item and
  // not assumed to be what changed.
  connect(m_tree, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int) { m_logic.SetChecked(ItemOf(item), item->checkState(0) == Qt::Checked); });
  // setModel gives the view a new selection model, so this connection has to be made after the
  // model is set.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CFormatsManagerDlg::UpdateCommands);
  // A double click with no row selected is ignored here; OnEdit then checks whether the selection
  // can be edited.
  connect(m_list, &QAbstractItemView::doubleClicked, this, [this] {
    if (!m_list->SelectedRows().isEmpty())
      OnEdit();
  });
  // Making the first format current runs OnTreeSelection through the signal connected above. With
  // no category, or an empty first one, it is called directly so that the list and the buttons
  // still get their state.
  if (QTreeWidgetItem* first = m_tree->topLevelItemCount() ? m_tree->topLevelItem(0)->child(0) : nullptr)
    m_tree->setCurrentItem(first);
  else
    OnTreeSelection();
  resize(900, 540);
}

CFormatsManagerDlg::~CFormatsManagerDlg() = default;

QPushButton* CFormatsManagerDlg::Button(const QString& objectName) const
{
  return findChild<QPushButton*>(objectName);
}

void CFormatsManagerDlg::FillTree()
{
  // Setting the check marks would otherwise be reported through itemChanged as if the user had
  // clicked them.
  const QSignalBlocker blocker(m_tree);
  for (const auto& category : m_logic.Catalog().categories) {
    auto* root = new QTreeWidgetItem(m_tree, QStringList(category->name));
    root->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(category.get())));
    root->setCheckState(0, m_logic.IsChecked(category.get()) ? Qt::Checked : Qt::Unchecked);
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    for (const auto& format : category->formats) {
      auto* child =
          new QTreeWidgetItem(root, QStringList(QStringLiteral("%1 (%2)").arg(format->name, format->extension)));
      child->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(format.get())));
      child->setCheckState(0, m_logic.IsChecked(format.get()) ? Qt::Checked : Qt::Unchecked);
    }
  }
  m_tree->expandAll();
}

// Compares addresses on both levels of the tree and returns null when the item is not in it.
QTreeWidgetItem* CFormatsManagerDlg::TreeItem(const CMediaItem* item) const
{
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = m_tree->topLevelItem(i);
    if (ItemOf(root) == item)
      return root;
    for (int j = 0; j < root->childCount(); ++j) {
      if (ItemOf(root->child(j)) == item)
        return root->child(j);
    }
  }
  return nullptr;
}

void CFormatsManagerDlg::OnTreeSelection()
{
  m_logic.Select(ItemOf(m_tree->currentItem()));
  LoadList();
}

// Rebuilds all rows, which drops the selection. The rows to select are therefore given as
// positions in the new order, and an empty list leaves nothing selected.
void CFormatsManagerDlg::LoadList(const QList<int>& selectRows)
{
  // Removing the rows, unlike clearing the model, keeps the two columns and their header labels.
  m_model->removeRows(0, m_model->rowCount());
  const CMediaFormat* format = m_logic.SelectedFormat();
  m_list->setEnabled(format != nullptr);
  const int defaultRow = m_logic.DefaultRow();
  // The loop uses format without a check, so RowCount must be zero when no format is selected.
  for (int row = 0; row < m_logic.RowCount(); ++row) {
    const CMediaPreset* preset = m_logic.Row(row);
    const QString summary = format->GetPresetSummary(*preset);
    auto* name = new QStandardItem(DefaultMark(row == defaultRow), preset->record.name);
    name->setToolTip(row == defaultRow ? preset->record.name.str() + QStringLiteral(" (default)")
                                       : preset->record.name.str());
    auto* profile = new QStandardItem(summary);
    profile->setToolTip(summary);
    m_model->appendRow({name, profile});
  }
  // The first row starts the selection and the others are added to it: for 2, 4 and 5, row 2 is
  // selected alone, then 4 and 5 join it.
  if (!selectRows.isEmpty()) {
    m_list->SelectRow(selectRows.first());
    for (int row : selectRows.mid(1))
      m_list->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Adding and resetting depend on the format and not on the rows, so the buttons can change even
  // when the selection does not.
  UpdateCommands();
}

void CFormatsManagerDlg::UpdateCommands()
{
  const QList<int> rows = m_list->SelectedRows();
  // One value for each entry of the button table, in the same order. The last is Reset All, which
  // stays enabled.
  const bool enabled[] = {
      m_logic.CanAddPreset(),  m_logic.CanDelete(rows),   m_logic.CanEdit(rows), m_logic.CanSetDefault(rows),
      m_logic.CanMoveUp(rows), m_logic.CanMoveDown(rows), m_logic.CanReset(),    true};
  for (int i = 0; i < m_buttons.size(); ++i)
    m_buttons[i]->setEnabled(enabled[i]);
}

void CFormatsManagerDlg::OnAddPreset()
{
  CMediaFormat* format = m_logic.SelectedFormat();
  if (!format)
    return;
  const QList<int> rows = m_list->SelectedRows();
  // The new preset belongs to this method until it is inserted, so cancelling the editor destroys
  // it and leaves the format's list as it was.
  std::unique_ptr<CMediaPreset> preset = m_logic.NewPreset(rows);
  if (!editPreset(*format, *preset))
    return;
  // Ownership passes to the logic, which answers with the row the preset landed on. The rows are
  // those read before the editor opened.
  const int row = m_logic.InsertPreset(std::move(preset), rows);
  LoadList({row});
  m_list->setFocus();
}

void CFormatsManagerDlg::OnDelete()
{
  const QList<int> rows = m_list->SelectedRows();
  if (!m_logic.CanDelete(rows))
    return;
  m_logic.DeleteRows(rows);
  LoadList();
}

void CFormatsManagerDlg::OnEdit()
{
  CMediaFormat* format = m_logic.SelectedFormat();
  const QList<int> rows = m_list->SelectedRows();
  if (!format || !m_logic.CanEdit(rows))
    return;
  // The preset is edited in place and keeps its position, so the same rows are selected again.
  // CanEdit has to refuse an empty selection, because first() needs an element.
  if (editPreset(*format, *format->presets[rows.first()]))
    LoadList(rows);
}

void CFormatsManagerDlg::OnDefault()
{
  const QList<int> rows = m_list->SelectedRows();
  if (!m_logic.CanSetDefault(rows))
    return;
  m_logic.SetDefaultRow(rows.first());
  // The reload moves the tick, since only the row equal to DefaultRow gets it.
  LoadList(rows);
}

void CFormatsManagerDlg::OnMoveUp()
{
  // A negative result means that nothing moved, and the list then keeps its selection. Otherwise
  // the result is the row's new position.
  const int row = m_logic.MoveUp(m_list->SelectedRows());
  if (row >= 0)
    LoadList({row});
}

void CFormatsManagerDlg::OnMoveDown()
{
  const int row = m_logic.MoveDown(m_list->SelectedRows());
  if (row >= 0)
    LoadList({row});
}

void CFormatsManagerDlg::OnReset()
{
  m_logic.Reset();
  // The old row numbers mean nothing in the replaced list, so no row is selected.
  LoadList();
}

void CFormatsManagerDlg::OnResetAll()
{
  m_logic.ResetAll();
  LoadList();
}

void CFormatsManagerDlg::done(int result)
{
  // Accepting, rejecting and closing the window all end here in a QDialog. The flag keeps a second
  // call from committing again, and Close runs before the base class so that the work is complete
  // when exec returns.
  if (!m_closed) {
    m_closed = true;
    m_logic.Close();
  }
  CCXDialog::done(result);
}
