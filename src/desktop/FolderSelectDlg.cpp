/*
 * Lets the user choose a folder in a tree or by its path, with a file pattern and a subfolder
 * switch. The constructor builds and connects the controls; SetUp fills them from the stored
 * values, and accept stores the results only after the folder passes its check, so a cancel leaves
 * the stored values alone. Tree and path field follow each other, with m_followingField marking
 * when the field leads. m_pendingSelection keeps the initial folder until the model has loaded its
 * parent.
 */
#include "FolderSelectDlg.h"

#include "UserMessage.h"
#include "ui/FileCompletion.h"
#include "ui/PlainFileSystemModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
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

  m_model = new CPlainFileSystemModel(this);
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // An empty root path starts the model at the top of the file system, so folders on every drive
  // can be reached.
  m_model->setRootPath(QString());
  m_tree = new QTreeView(this);
  m_tree->setObjectName(QStringLiteral("folderTree"));
  m_tree->setAccessibleName(QStringLiteral("Folders"));
  m_tree->setModel(m_model);
  m_tree->setHeaderHidden(true);
  // Column 0 holds the name; the model's other columns are hidden.
  for (int column = 1; column < m_model->columnCount(); ++column)
    m_tree->hideColumn(column);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_promptLabel->setBuddy(m_tree);

  auto* pathLabel = new QLabel(QStringLiteral("Folder:"), this);
  pathLabel->setObjectName(QStringLiteral("pathLabel"));
  m_pathEdit = new QLineEdit(this);
  m_pathEdit->setObjectName(QStringLiteral("folderPathEdit"));
  m_pathEdit->setAccessibleName(QStringLiteral("Folder:"));
  EnableAutoComplete(m_pathEdit, kCompleteFoldersOnly);
  pathLabel->setBuddy(m_pathEdit);
  // The field names the tree's selection; a folder typed or completed there
  // is selected in the tree.
  connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    // Without the flag, typing "/srv/" would select "/srv" in the tree, and this handler would
    // write that back, removing the slash just typed. setText does not emit textEdited, so a
    // change made here does not run followField in turn.
    if (index.isValid() && !m_followingField)
      m_pathEdit->setText(QDir::toNativeSeparators(m_model->filePath(index)));
  });
  auto followField = [this](const QString& text) {
    // A relative or unfinished path leaves the tree where it is, so the selection does not jump
    // while the user is still typing.
    const QString path = QDir::fromNativeSeparators(text.trimmed());
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
      return;
    // The user has now chosen a folder, so a late directoryLoaded must not move the tree back to
    // the initial one.
    m_pendingSelection.clear();
    // The flag needs to cover only this call: currentChanged is delivered directly, while
    // SelectPath is still running.
    m_followingField = true;
    SelectPath(QDir::cleanPath(path));
    m_followingField = false;
  };
  connect(m_pathEdit, &QLineEdit::textEdited, this, followField);
  // Picking a completion fills the field through setText, which emits no textEdited, so it needs
  // its own connection. The completer may be null.
  if (QCompleter* completer = m_pathEdit->completer())
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, followField);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(pathLabel);
  pathRow->addWidget(m_pathEdit, 1);

  auto* filterLabel = new QLabel(QStringLiteral("Add files matched:"), this);
  filterLabel->setObjectName(QStringLiteral("filterLabel"));
  m_filterCombo = new QComboBox(this);
  m_filterCombo->setObjectName(QStringLiteral("filterCombo"));
  m_filterCombo->setAccessibleName(QStringLiteral("Add files matched:"));
  m_filterCombo->setEditable(true);
  m_filterCombo->lineEdit()->setAccessibleName(m_filterCombo->accessibleName());
  // Pressing Enter on a typed pattern does not add it to the list.
  m_filterCombo->setInsertPolicy(QComboBox::NoInsert);
  filterLabel->setBuddy(m_filterCombo);

  m_scanCheck = new QCheckBox(QStringLiteral("Scan subfolders"), this);
  m_scanCheck->setObjectName(QStringLiteral("scanSubfoldersCheck"));
  m_scanCheck->setAccessibleName(QStringLiteral("Scan subfolders"));

  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_buttons->setObjectName(QStringLiteral("buttons"));
  m_buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
  m_buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
  // Goes to this class's accept, so OK checks the folder before the dialog can close.
  connect(m_buttons, &QDialogButtonBox::accepted, this, &CFolderSelectDlg::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &CFolderSelectDlg::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_scanCheck);
  bottom->addStretch(1);
  bottom->addWidget(m_buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(m_promptLabel);
  layout->addWidget(m_tree, 1);
  layout->addLayout(pathRow);
  layout->addSpacing(4);
  layout->addWidget(filterLabel);
  layout->addWidget(m_filterCombo);
  layout->addSpacing(6);
  layout->addLayout(bottom);

  // The tree is read in the background: the initial folder is selected at
  // once and scrolled to again when its parent folder's rows have arrived.
  connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
    // Waits for the parent of the pending folder: "/srv/media" is handled when "/srv" has loaded.
    // Loads of other folders are ignored.
    if (m_pendingSelection.isEmpty() || QFileInfo(m_pendingSelection).absolutePath() != folder)
      return;
    SelectPath(m_pendingSelection);
    // Handled once; otherwise a later reload of the same parent would take the tree away from what
    // the user has selected since.
    m_pendingSelection.clear();
  });
}

CFolderSelectDlg::~CFolderSelectDlg() = default;

// Can be run again: it overwrites what the controls hold and clears the combo box first, so
// patterns do not pile up.
void CFolderSelectDlg::SetUp()
{
  if (!m_title.isEmpty())
    setWindowTitle(m_title);
  m_promptLabel->setText(m_prompt);
  m_promptLabel->setVisible(!m_prompt.isEmpty());
  m_filterCombo->clear();
  for (const QString& pattern : m_filterList.split(QLatin1Char('|'))) {
    if (pattern.trimmed().isEmpty())
      break;
    m_filterCombo->addItem(pattern.trimmed());
  }
  // The stored filter is shown even when it is not in the list. As accept stores the pattern used,
  // a second run of the same object starts with it.
  if (!m_filter.isEmpty())
    m_filterCombo->setEditText(m_filter);
  else if (m_filterCombo->count() > 0)
    m_filterCombo->setCurrentIndex(0);
  m_scanCheck->setChecked(m_scanSubfolders);
  // Where the user was last, else where videos usually are.
  QString start;
  for (const QString& candidate :
       {QDir::fromNativeSeparators(m_initialFolder.trimmed()),
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation), QDir::homePath()}) {
    if (!candidate.isEmpty() && QDir::isAbsolutePath(candidate) && QFileInfo(candidate).isDir()) {
      // cleanPath drops a trailing slash. For "/srv/media/" absolutePath() would give "/srv/media"
      // instead of "/srv", and the directoryLoaded handler would wait for the wrong folder.
      start = QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
      break;
    }
  }
  if (!start.isEmpty()) {
    m_pathEdit->setText(QDir::toNativeSeparators(start));
    // Set before selecting, so that the handler finds it as soon as the parent folder is reported.
    m_pendingSelection = start;
    SelectPath(start);
  }
  // The path has the focus and is fully selected, so typing replaces it.
  m_pathEdit->setFocus();
  m_pathEdit->selectAll();
}

int CFolderSelectDlg::DoModal()
{
  SetUp();
  return exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

QString CFolderSelectDlg::SelectedPath() const
{
  // The result uses "/" separators, unlike the path field, which shows native ones.
  const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
  if (selected.isEmpty())
    return {};
  return m_model->filePath(selected.first());
}

bool CFolderSelectDlg::SelectPath(const QString& path)
{
  // index() walks the path component by component without reading whole folders.
  const QModelIndex index = m_model->index(path);
  // The tree keeps its current selection when the model has no entry for the path.
  if (!index.isValid())
    return false;
  // Opens the ancestors, from the nearest up, so that the row can be seen; the folder itself is
  // not expanded.
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
    m_tree->expand(parent);
  // This fires currentChanged, which also writes the path into the field unless the field is
  // leading.
  m_tree->setCurrentIndex(index);
  m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

// The path field wins over the tree, since the tree may not have followed the last text. The
// tree's selection is used only when the field is blank, and with nothing selected either, the
// chosen folder is empty.
void CFolderSelectDlg::accept()
{
  const QString typed = QDir::fromNativeSeparators(m_pathEdit->text().trimmed());
  QString chosen = SelectedPath();
  if (!typed.isEmpty()) {
    if (!QDir::isAbsolutePath(typed) || !QFileInfo(typed).isDir()) {
      ShowMessage(this, QStringLiteral("Folder doesn't exist!"));
      m_pathEdit->setFocus();
      // Returning without QDialog::accept keeps the dialog open, with no result stored yet.
      return;
    }
    chosen = QDir::cleanPath(typed);
  }
  m_filter = m_filterCombo->currentText().trimmed();
  if (m_filter.isEmpty())
    m_filter = QStringLiteral("*");
  m_scanSubfolders = m_scanCheck->isChecked();
  m_chosenFolder = chosen;
  // Comes last, so that the results are in place when the dialog signals that it is done.
  QDialog::accept();
}
