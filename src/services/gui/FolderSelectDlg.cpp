/*
 * Shows a modal dialog in which the user picks a folder in a tree, a file name filter and whether
 * subfolders are scanned. The constructor builds the widgets once; DoModal copies the member
 * values into them through SetUp and then runs the dialog. On OK, accept copies the widgets back
 * into the same members, so a later run starts from the last confirmed choices. The initial folder
 * is selected in two passes, because the file system model reads folders in the background: SetUp
 * selects it at once, and the directoryLoaded handler repeats this when the rows around it exist.
 */
#include "FolderSelectDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

CFolderSelectDlg::CFolderSelectDlg(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("folderSelectDialog"));
  setWindowTitle(QStringLiteral("Select a Folder"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
  setSizeGripEnabled(true);
  setMinimumSize(400, 300);
  resize(420, 390);

  m_promptLabel = new QLabel(this);
  m_promptLabel->setObjectName(QStringLiteral("promptLabel"));
  m_promptLabel->setWordWrap(true);

  // The model starts reading folders after setRootPath, so the filter is set first and files do
  // not show up as rows.
  m_model = new QFileSystemModel(this);
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setRootPath(QString());
  m_tree = new QTreeView(this);
  m_tree->setObjectName(QStringLiteral("folderTree"));
  m_tree->setAccessibleName(QStringLiteral("Folders"));
  m_tree->setModel(m_model);
  m_tree->setHeaderHidden(true);
  // The columns after the name hold size, type and date, which a folder picker does not need.
  for (int column = 1; column < m_model->columnCount(); ++column)
    m_tree->hideColumn(column);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_promptLabel->setBuddy(m_tree);

  auto* filterLabel = new QLabel(QStringLiteral("Add files matched:"), this);
  filterLabel->setObjectName(QStringLiteral("filterLabel"));
  m_filterCombo = new QComboBox(this);
  m_filterCombo->setObjectName(QStringLiteral("filterCombo"));
  m_filterCombo->setAccessibleName(QStringLiteral("Add files matched:"));
  m_filterCombo->setEditable(true);
  // Typed text stays in the edit field; pressing Enter does not add it to the list of patterns.
  m_filterCombo->setInsertPolicy(QComboBox::NoInsert);
  filterLabel->setBuddy(m_filterCombo);

  m_scanCheck = new QCheckBox(QStringLiteral("Scan subfolders"), this);
  m_scanCheck->setObjectName(QStringLiteral("scanSubfoldersCheck"));
  m_scanCheck->setAccessibleName(QStringLiteral("Scan subfolders"));

  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_buttons->setObjectName(QStringLiteral("buttons"));
  m_buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  m_buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
  connect(m_buttons, &QDialogButtonBox::accepted, this, &CFolderSelectDlg::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &CFolderSelectDlg::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_scanCheck);
  bottom->addStretch(1);
  bottom->addWidget(m_buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(m_promptLabel);
  // The stretch factor of 1 gives the tree the extra height when the dialog grows.
  layout->addWidget(m_tree, 1);
  layout->addSpacing(4);
  layout->addWidget(filterLabel);
  layout->addWidget(m_filterCombo);
  layout->addSpacing(6);
  layout->addLayout(bottom);

  // The tree fills in the background; the initial folder is selected once its parent has been read.
  // The tree is read in the background: the initial folder is selected at
  // once and scrolled to again when its parent folder's rows have arrived.
  connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
    // The signal arrives for every folder read. With "/home/a/Music" pending, "/home" is ignored
    // and "/home/a" triggers the second selection.
    if (m_pendingSelection.isEmpty() || QFileInfo(m_pendingSelection).absolutePath() != folder)
      return;
    SelectPath(m_pendingSelection);
    // Cleared so that folders loaded later, for instance when the user expands a branch, do not
    // pull the selection back.
    m_pendingSelection.clear();
  });
}

CFolderSelectDlg::~CFolderSelectDlg() = default;

// Runs before each showing, so the combo box is emptied first and patterns do not pile up.
void CFolderSelectDlg::SetUp()
{
  if (!m_title.isEmpty())
    setWindowTitle(m_title);
  m_promptLabel->setText(m_prompt);
  m_promptLabel->setVisible(!m_prompt.isEmpty());
  m_filterCombo->clear();
  // Patterns are separated by "|" and the first blank one ends the list: "*.mp3|*.wav||*.ogg"
  // gives two entries. An empty list gives none.
  for (const QString& pattern : m_filterList.split(QLatin1Char('|'))) {
    if (pattern.trimmed().isEmpty())
      break;
    m_filterCombo->addItem(pattern.trimmed());
  }
  // A remembered filter wins over the first pattern, and may be text that is not in the list.
  if (!m_filter.isEmpty())
    m_filterCombo->setEditText(m_filter);
  else if (m_filterCombo->count() > 0)
    m_filterCombo->setCurrentIndex(0);
  m_scanCheck->setChecked(m_scanSubfolders);
  const QFileInfo initial(QDir::fromNativeSeparators(m_initialFolder));
  if (!m_initialFolder.isEmpty() && initial.isDir()) {
    // Stored absolute and cleaned, with forward slashes, because the directoryLoaded handler
    // compares its parent as plain text with the model's folder name.
    m_pendingSelection = QDir::cleanPath(initial.absoluteFilePath());
    SelectPath(m_pendingSelection);
  }
}

int CFolderSelectDlg::DoModal()
{
  SetUp();
  return exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

QString CFolderSelectDlg::SelectedPath() const
{
  // One selected row can yield an index per column; all of them belong to the same folder, so the
  // first is enough.
  const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
  if (selected.isEmpty())
    return {};
  return m_model->filePath(selected.first());
}

bool CFolderSelectDlg::SelectPath(const QString& path)
{
  // index() walks the path component by component without reading whole folders.
  const QModelIndex index = m_model->index(path);
  if (!index.isValid())
    return false;
  // Opens every ancestor, from the direct parent up to the root, so that the row is visible before
  // it is scrolled to.
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
    m_tree->expand(parent);
  m_tree->setCurrentIndex(index);
  m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

void CFolderSelectDlg::accept()
{
  // The members are filled before QDialog::accept ends the event loop, so they are ready when
  // DoModal returns. A blank filter becomes "*", which matches every name.
  m_filter = m_filterCombo->currentText().trimmed();
  if (m_filter.isEmpty())
    m_filter = QStringLiteral("*");
  m_scanSubfolders = m_scanCheck->isChecked();
  m_chosenFolder = SelectedPath();
  QDialog::accept();
}
