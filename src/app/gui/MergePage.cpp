/*
 * Builds and drives the page that joins a list of segment files into one. The constructor makes
 * the actions first, then the controls that show them, then the layout, and ends in the idle
 * state. From then on m_running and the list's rows and selection decide what can be used, and
 * SetRunningState and UpdateCommands bring the buttons, toolbar and menus in line with them.
 * Column and list widths go to the settings as they change, the two options only in SaveData.
 * Shutdown takes effect once, whether the closing window or the destructor calls it first.
 */
#include "MergePage.h"

#include "DestinationGroup.h"
#include "MergePicture.h"
#include "MergeStatusWindow.h"
#include "PageLook.h"
#include "PauseButton.h"
#include "SegmentListCtrl.h"
#include "SegmentListModel.h"
#include "TaskPictures.h"
#include "app/MainWindowLayout.h"
#include "settings/AppSettings.h"
#include "ui/CXHeaderCtrl.h"
#include "ui/DialogButtons.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = PageLook::kMargin;

}  // namespace

// The order of the three Create calls matters: the toolbar is filled from m_actions, and the
// layout places widgets that must already exist. The Tab chain comes after them because it asks
// the toolbar for its buttons.
CMergePage::CMergePage(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent)
    : CCXDialog(parent), m_settings(settings), m_catalog(catalog)
{
  // A page inside the main window, not a window of its own.
  setWindowFlags(Qt::Widget);
  setObjectName(QStringLiteral("mergePage"));
  setAccessibleName(QStringLiteral("Merge segment files"));
  setAcceptDrops(true);
  // paintEvent fills the whole page itself, so a background drawn by Qt would only be painted
  // over.
  setAutoFillBackground(false);
  m_background.setMaxThreadCount(2);

  CreateActions();
  CreateControls();
  CreateLayout();
  // Tab follows the layout, top to bottom.
  QList<QWidget*> chain;
  for (QAction* action : m_toolbar->actions()) {
    if (!action->isSeparator())
      chain << m_toolbar->widgetForAction(action);
  }
  chain << m_list << m_nameEdit << m_play << m_destination->TabStops() << m_deleteSources << m_mergeAnyway << m_start
        << m_stop << m_pause << m_close;
  SetTabChain(chain);
  // Gives the buttons their idle look. It reads the list, the model and the pause button, so it
  // can't come before CreateControls.
  SetRunningState(false);
  // Shown from the first merge on.
  m_statusIcon->hide();
  m_status->hide();
  m_deleteSources->setChecked(m_settings.Merge().DeleteSourceFiles());
  // Passed on by hand, because the check box sends no toggled signal when the stored value equals
  // the state it already has.
  m_batch.SetDeleteSources(m_deleteSources->isChecked());
  ConnectBatch();
  UpdateCommands();
}

CMergePage::~CMergePage()
{
  if (!m_shutDown)
    Shutdown();
  // The stop marks are set before the wait, so jobs that watch them can end early. The wait comes
  // last and inside the destructor's body, while the page's members still exist; no pool job is
  // left running when they are destroyed.
  m_scanCancel = true;
  m_checkStop.store(1);
  m_pictureStop.store(2);
  m_background.waitForDone();
}

// One table row makes one action, and toolbar, menus and shortcuts all go through that action, so
// enabling or disabling it reaches all of them. A command used further down by number must have a
// row here, since looking up a missing one yields a null action.
void CMergePage::CreateActions()
{
  const struct {
    int command;
    const char* text;
    const char* menuText;
    const char* tip;
    QPixmap (*picture)(qreal);
  } commands[] = {
      {kCmdAddFiles, "Add Segment Files", "Add Files...\tCtrl+O", "Add segment files (.ts)", TaskPictures::AddFiles},
      {kCmdAddFolder, "Add Folder", "Add Folder...\tCtrl+Shift+O", "Add segment files (.ts) in a folder",
       TaskPictures::AddFolder},
      {kCmdRemove, "Remove", "Remove\tDel", "Remove selected items (Delete)", TaskPictures::Remove},
      {kCmdRemoveAll, "Remove All", "Remove All\tCtrl+Del", "Remove all items (Ctrl+Delete)", TaskPictures::RemoveAll},
      {kCmdAutoSort, "Auto Sort", "Auto Sort\tCtrl+R", "Sort all items automatically", TaskPictures::Sort},
      {kCmdMoveUp, "Move Up", "Move Up\tCtrl+Up", "Move the selected item up", TaskPictures::MoveUp},
      {kCmdMoveDown, "Move Down", "Move Down\tCtrl+Down", "Move the selected item down", TaskPictures::MoveDown},
      {kCmdSelectAll, "Select All", "Select All\tCtrl+A", "Select all items", nullptr},
  };
  for (const auto& c : commands) {
    auto* action = new QAction(QString::fromLatin1(c.text), this);
    action->setData(c.command);
    action->setToolTip(QString::fromLatin1(c.tip));
    action->setStatusTip(QString::fromLatin1(c.tip));
    // The part after the tab is what a menu shows in its shortcut column. It is plain text, so it
    // has to be changed together with the setShortcut calls below.
    action->setProperty("menuText", QString::fromLatin1(c.menuText));
    // The pictures of the convert page's toolbar, drawn the same way.
    if (c.picture)
      action->setIcon(PageLook::Icon(c.picture));
    m_actions.insert(c.command, action);
  }
  m_actions[kCmdRemove]->setShortcut(QKeySequence(Qt::Key_Delete));
  m_actions[kCmdRemoveAll]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  m_actions[kCmdSelectAll]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  m_actions[kCmdAddFiles]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  m_actions[kCmdAddFolder]->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  m_actions[kCmdAutoSort]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  m_actions[kCmdMoveUp]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  m_actions[kCmdMoveDown]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  // Every action first gets the narrow context, in which its key works only while the focus is on
  // this page. The two add commands are widened afterwards, so that order must stay.
  for (QAction* action : std::as_const(m_actions)) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  // Adding answers anywhere in the window while the page shows, as on the other page.
  for (int command : {kCmdAddFiles, kCmdAddFolder})
    m_actions[command]->setShortcutContext(Qt::WindowShortcut);
  connect(m_actions[kCmdAddFiles], &QAction::triggered, this, &CMergePage::AddFiles);
  connect(m_actions[kCmdAddFolder], &QAction::triggered, this, &CMergePage::AddFolder);
  connect(m_actions[kCmdRemove], &QAction::triggered, this, &CMergePage::RemoveSelected);
  connect(m_actions[kCmdRemoveAll], &QAction::triggered, this, &CMergePage::RemoveAll);
  connect(m_actions[kCmdSelectAll], &QAction::triggered, this, &CMergePage::SelectAll);
  connect(m_actions[kCmdAutoSort], &QAction::triggered, this, &CMergePage::AutoSort);
  connect(m_actions[kCmdMoveUp], &QAction::triggered, this, &CMergePage::MoveUp);
  connect(m_actions[kCmdMoveDown], &QAction::triggered, this, &CMergePage::MoveDown);

  // Menus show the longer texts with their keys.
  auto menuAction = [this](int command) {
    QAction* source = m_actions[command];
    // The menu entry is an action of its own with no shortcut set, because a second action with
    // the same key would make the key ambiguous. It forwards its click to the source and follows
    // the source's enabled state. It starts out enabled, so it has to be made while the source
    // still is; the first UpdateCommands then reaches both.
    auto* item = new QAction(source->property("menuText").toString(), this);
    item->setIcon(source->icon());
    connect(item, &QAction::triggered, source, &QAction::trigger);
    connect(source, &QAction::enabledChanged, item, &QAction::setEnabled);
    return item;
  };
  m_rowMenu = new QMenu(this);
  m_rowMenu->setObjectName(QStringLiteral("segmentRowMenu"));
  // A 0 stands for a separator here, in the list below and in the toolbar's, so no command shown
  // in them may have the number 0.
  for (int command : std::initializer_list<int>{kCmdAddFiles, kCmdAddFolder, 0, kCmdRemove, kCmdRemoveAll,
                                                kCmdSelectAll, 0, kCmdAutoSort, kCmdMoveUp, kCmdMoveDown}) {
    if (command == 0)
      m_rowMenu->addSeparator();
    else
      m_rowMenu->addAction(menuAction(command));
  }
  m_listMenu = new QMenu(this);
  m_listMenu->setObjectName(QStringLiteral("segmentListMenu"));
  for (int command :
       std::initializer_list<int>{kCmdAddFiles, kCmdAddFolder, 0, kCmdRemoveAll, kCmdSelectAll, 0, kCmdAutoSort}) {
    if (command == 0)
      m_listMenu->addSeparator();
    else
      m_listMenu->addAction(menuAction(command));
  }
  // The first entry is Add Files in both menus; Qt draws a menu's default action in bold.
  m_rowMenu->setDefaultAction(m_rowMenu->actions().first());
  m_listMenu->setDefaultAction(m_listMenu->actions().first());
}

void CMergePage::CreateControls()
{
  // Names the files an add left out; the same band as the convert page's.
  m_notice = new QLabel(this);
  m_notice->setObjectName(QStringLiteral("mergeLeftOutNotice"));
  m_notice->setAccessibleName(QStringLiteral("Files left out"));
  m_notice->setStyleSheet(
      QStringLiteral("#mergeLeftOutNotice { background: rgb(255, 244, 214); "
                     "border-bottom: 1px solid rgb(232, 208, 150); padding: 5px 10px; }"));
  m_notice->setWordWrap(true);
  // File names are shown letter by letter; automatic detection could take a name with angle
  // brackets for markup.
  m_notice->setTextFormat(Qt::PlainText);
  m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_notice->hide();

  m_toolbar = new QToolBar(this);
  m_toolbar->setObjectName(QStringLiteral("mergeToolbar"));
  m_toolbar->setAccessibleName(QStringLiteral("Merge commands"));
  m_toolbar->setIconSize(QSize(24, 24));
  m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_toolbar->setStyleSheet(CUiResources::ToolBarStyle());
  for (int command : std::initializer_list<int>{kCmdAddFiles, kCmdAddFolder, 0, kCmdRemove, kCmdRemoveAll, 0,
                                                kCmdAutoSort, kCmdMoveUp, kCmdMoveDown}) {
    if (command == 0) {
      m_toolbar->addSeparator();
      continue;
    }
    m_toolbar->addAction(m_actions[command]);
    if (QWidget* button = m_toolbar->widgetForAction(m_actions[command])) {
      button->setAccessibleName(m_actions[command]->text());
      button->setObjectName(QStringLiteral("toolbarButton%1").arg(command));
      // Tab reaches the buttons, yet a click on one leaves the focus where it was, for instance in
      // the list.
      button->setFocusPolicy(Qt::TabFocus);
      // The arrows say it: the bar then fits a small screen without hiding commands.
      if (command == kCmdMoveUp || command == kCmdMoveDown) {
        if (auto* tool = qobject_cast<QToolButton*>(button))
          tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
      }
    }
  }
  // Never narrower than its buttons: a command hidden behind the bar's
  // overflow arrow is out of sight and out of the Tab order.
  m_toolbar->setMinimumWidth(m_toolbar->sizeHint().width());

  m_model = new CSegmentListModel(this);
  m_list = new CSegmentListCtrl(this);
  m_list->setModel(m_model);
  PageLook::StyleList(m_list);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->header()->setSectionResizeMode(CSegmentListModel::kRemoveColumn, QHeaderView::Fixed);
  m_list->header()->setStretchLastSection(true);
  m_list->header()->setSectionsMovable(false);
  connect(m_list, &QWidget::customContextMenuRequested, this, &CMergePage::ShowContextMenu);
  connect(m_list, &CSegmentListCtrl::removeRowClicked, this, &CMergePage::RemoveRow);
  // The picture belongs to the first segment, so it is refreshed only when a move touches row 0.
  // Moving row 3 to 1 leaves it alone, moving row 3 to 0 or row 0 to 2 does not.
  connect(m_list, &CCXListCtrl::rowMoved, this, [this](int from, int to) {
    if (from == 0 || to == 0)
      RefreshPicture();
  });
  // Connected after setModel, which gives the view a new selection model; a connection made
  // earlier would hang on the old one.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CMergePage::UpdateCommands);
  connect(m_model, &CSegmentListModel::countChanged, this, &CMergePage::OnCountChanged);
  // Widths are stored under the column's number plus one, the numbering ApplyColumnWidths reads
  // back. The fixed remove column is skipped, and so are changes made while m_applyingColumns is
  // set, or a width fitted to a small window would replace the one the user chose.
  connect(m_list->header(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (column > CSegmentListModel::kRemoveColumn && !m_applyingColumns)
      m_settings.Merge().SetColumnWidth(column + 1, width);
  });

  // The first segment's picture and the merge's state, beside the list in its
  // colours; shown only when there is something to show.
  m_panel = new QWidget(this);
  m_panel->setObjectName(QStringLiteral("mergePanel"));
  m_panel->setAttribute(Qt::WA_StyledBackground);
  m_panel->setStyleSheet(QStringLiteral("#mergePanel { background: %1; border-left: 1px solid %2; }")
                             .arg(PageLook::kListBackground.name(), PageLook::kListLine.name()));
  m_panel->hide();
  // The panel's style sheet matches the panel alone by its object name, so the status window gets
  // the same background through this palette and its own auto fill.
  QPalette white = m_panel->palette();
  white.setColor(QPalette::Window, PageLook::kListBackground);
  m_picture = new CMergePicture(m_panel);
  m_picture->hide();
  m_statusIcon = new QLabel(m_panel);
  m_statusIcon->setObjectName(QStringLiteral("mergeStatusIcon"));
  m_statusIcon->setAccessibleName(QStringLiteral("Merge state"));
  m_statusIcon->setFixedSize(24, 24);
  m_status = new CMergeStatusWindow(m_panel);
  m_status->setAutoFillBackground(true);
  m_status->setPalette(white);

  m_nameLabel = new QLabel(QStringLiteral("Save with file name:"), this);
  m_nameLabel->setObjectName(QStringLiteral("outputNameLabel"));
  m_nameEdit = new QLineEdit(this);
  m_nameEdit->setObjectName(QStringLiteral("outputNameEdit"));
  m_nameEdit->setAccessibleName(QStringLiteral("Save with file name:"));
  m_nameLabel->setBuddy(m_nameEdit);
  m_play = new QPushButton(QStringLiteral("Play"), this);
  m_play->setObjectName(QStringLiteral("playButton"));
  m_play->setAccessibleName(QStringLiteral("Play"));
  m_play->setToolTip(QStringLiteral("Play the merged file"));
  connect(m_play, &QPushButton::clicked, this, &CMergePage::Play);
  connect(m_nameEdit, &QLineEdit::textChanged, this, &CMergePage::UpdatePlayButton);

  m_destination = new CDestinationGroup(m_settings, true, this);
  m_destination->SetSameAsInput(m_settings.Merge().SameAsInput());
  // Switching the option on puts the first segment's folder into the destination. With an empty
  // list there is no row 0 to ask, and the text stays as it is.
  connect(m_destination, &CDestinationGroup::sameAsInputToggled, this, [this](bool on) {
    if (on && m_model->Count() > 0)
      m_destination->SetText(QDir::toNativeSeparators(m_model->Location(0)), true);
    UpdatePlayButton();
  });
  connect(m_destination->Combo(), &QComboBox::editTextChanged, this, &CMergePage::UpdatePlayButton);

  const QString deleteText = QStringLiteral("Delete source segment files to Trash if merged successfully");
  m_deleteSources = new QCheckBox(deleteText, this);
  m_deleteSources->setObjectName(QStringLiteral("deleteSourcesCheck"));
  m_deleteSources->setAccessibleName(deleteText);
  // The batch learns of a change at once, while the settings get it only in SaveData.
  connect(m_deleteSources, &QCheckBox::toggled, this, [this](bool on) { m_batch.SetDeleteSources(on); });

  m_start = new QPushButton(QStringLiteral("Start"), this);
  m_start->setObjectName(QStringLiteral("startButton"));
  m_start->setAccessibleName(QStringLiteral("Start"));
  m_start->setToolTip(QStringLiteral("Start merging"));
  m_start->setDefault(true);
  m_start->setFont(CUiResources::Instance().BoldFont());
  m_mergeAnyway = new QPushButton(QStringLiteral("Merge Anyway"), this);
  m_mergeAnyway->setObjectName(QStringLiteral("mergeAnywayButton"));
  m_mergeAnyway->setAccessibleName(QStringLiteral("Merge Anyway"));
  m_mergeAnyway->setToolTip(QStringLiteral("Join the segments cut short anyway, naming each gap"));
  m_mergeAnyway->hide();
  connect(m_mergeAnyway, &QPushButton::clicked, this, &CMergePage::MergeAnyway);
  m_stop = new QPushButton(QStringLiteral("Stop"), this);
  m_stop->setObjectName(QStringLiteral("stopButton"));
  m_stop->setAccessibleName(QStringLiteral("Stop"));
  m_stop->setToolTip(QStringLiteral("Stop merging"));
  m_stop->setFont(CUiResources::Instance().BoldFont());
  m_pause = new CPauseButton(QStringLiteral("merging"), this);
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_close->setObjectName(QStringLiteral("closeButton"));
  m_close->setAccessibleName(QStringLiteral("Close"));
  m_close->setToolTip(QStringLiteral("Stop merging and exit the program"));
  // Start stays the page's default, whatever the user tabbed past.
  KeepPageDefaultButton(this, [this] { return m_start; });
  connect(m_start, &QPushButton::clicked, this, &CMergePage::Start);
  connect(m_stop, &QPushButton::clicked, this, &CMergePage::Stop);
  connect(m_pause, &QPushButton::clicked, this, &CMergePage::TogglePause);
  connect(m_close, &QPushButton::clicked, this, &CMergePage::reject);

  m_animation = new QTimer(this);
  m_animation->setInterval(100);
  // Moves the bar round and round by 2 every 100 ms. With a total of 100 it goes 96, 98, 100, and
  // since 102 is past the end, back to 0.
  connect(m_animation, &QTimer::timeout, this, [this] {
    int64_t done = m_status->Done() + 2;
    if (done > m_status->Total())
      done = 0;
    m_status->SetProgress(done, m_status->Total());
  });
}

void CMergePage::CreateLayout()
{
  auto* panelLayout = new QVBoxLayout(m_panel);
  panelLayout->setContentsMargins(16, 16, 16, 8);
  panelLayout->setSpacing(8);
  panelLayout->addWidget(m_picture, 1);
  panelLayout->addWidget(m_statusIcon, 0, Qt::AlignHCenter);
  panelLayout->addWidget(m_status);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  // List and panel share the width 2 to 1, so 900 pixels give about 600 and 300. A hidden panel
  // takes no space and leaves the whole width to the list.
  middle->addWidget(m_list, 2);
  middle->addWidget(m_panel, 1);

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  nameRow->addWidget(m_nameLabel);
  nameRow->addWidget(m_nameEdit, 1);
  nameRow->addWidget(m_play);

  auto* bottomBand = new QWidget(this);
  bottomBand->setObjectName(QStringLiteral("mergeBottomBand"));
  PageLook::LayOutButtonRow(bottomBand, m_deleteSources, {m_mergeAnyway, m_start, m_stop, m_pause}, m_close);

  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(kMargin, 10, kMargin, 10);
  controls->setSpacing(8);
  controls->addLayout(nameRow);
  controls->addWidget(m_destination);

  auto* topBand = new QWidget(this);
  topBand->setObjectName(QStringLiteral("mergeTopBand"));
  PageLook::LayOutToolBand(topBand, m_toolbar);

  auto* page = new QVBoxLayout(this);
  // The bands must touch the page's edges and each other, because paintEvent draws their
  // backgrounds at fixed heights from the top and bottom without asking the layout.
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(topBand);
  page->addWidget(m_notice);
  page->addLayout(middle, 1);
  page->addLayout(controls);
  page->addWidget(bottomBand);

  // The label column of the name row lines up with the destination group's.
  m_nameLabel->setMinimumWidth(m_nameLabel->sizeHint().width());
}

// Without stored widths the name gets 200 and the location the rest, but at least 100. With 500
// available that is 200 and 300; with 250 it is 200 and 100, which is 50 too much, and
// FitColumnWidths has to bring the pair into the list. Runs at the first show and again when the
// list's width changes.
void CMergePage::ApplyColumnWidths()
{
  CMergeSettings& merge = m_settings.Merge();
  QHeaderView* header = m_list->header();
  // Tells the sectionResized handler that these changes are not the user's; the old value returns
  // on every way out of the method.
  const QScopedValueRollback<bool> applying(m_applyingColumns, true);
  header->resizeSection(CSegmentListModel::kRemoveColumn, CSegmentListCtrl::kRemoveColumnWidth);
  const int available = m_list->viewport()->width() - CSegmentListCtrl::kRemoveColumnWidth;
  const int nameWidth = merge.ColumnWidth(2) > 0 ? merge.ColumnWidth(2) : 200;
  int locationWidth = merge.ColumnWidth(3);
  if (locationWidth <= 0)
    locationWidth = std::max(100, available - nameWidth);
  // Widths kept from a larger screen or scale fit this list; the stored ones stay.
  const std::vector<int> fitted = FitColumnWidths({nameWidth, locationWidth}, available, 60);
  header->resizeSection(CSegmentListModel::kNameColumn, fitted[0]);
  header->resizeSection(CSegmentListModel::kLocationColumn, fitted[1]);
}

// The widths wait for the first show because the viewport has no real size before it. The flag
// keeps later shows, such as a return to this tab, from applying them again and from following the
// list's width twice.
void CMergePage::showEvent(QShowEvent* event)
{
  CCXDialog::showEvent(event);
  if (!m_columnsApplied) {
    m_columnsApplied = true;
    ApplyColumnWidths();
    // A narrower window keeps every column in view.
    PageLook::FollowListWidth(m_list, [this] { ApplyColumnWidths(); });
  }
}

void CMergePage::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const QRect all = rect();
  painter.fillRect(all, PageLook::kBand);
  painter.fillRect(QRect(0, PageLook::kTopBandHeight - 1, all.width(), 1), PageLook::kTopLine);
  // Measured from the bottom edge: a page 600 high with a band of 50 would start it at 550. Its
  // line is drawn on the band's first row of pixels, and the top band's line on that band's last.
  const QRect bottom(0, all.height() - PageLook::kBottomBandHeight, all.width(), PageLook::kBottomBandHeight);
  painter.fillRect(bottom, PageLook::kBottomBand);
  painter.fillRect(QRect(0, bottom.top(), all.width(), 1), PageLook::kBottomLine);
}

void CMergePage::resizeEvent(QResizeEvent* event)
{
  CCXDialog::resizeEvent(event);
  m_settings.Merge().SetListWidth(m_list->width());
}

// isVisibleTo asks whether a child would show if the panel did. Plain isVisible is false for every
// child of a hidden panel, so a picture or status alone could never bring the panel back.
void CMergePage::UpdatePanel()
{
  m_panel->setVisible(m_model->Count() > 0 || m_running || m_picture->isVisibleTo(m_panel) ||
                      m_status->isVisibleTo(m_panel));
}

bool CMergePage::HasPicture() const
{
  return !m_picture->Picture().isNull();
}

// The one place where the page switches between idle and running. The status icon and text are
// shown at a start and left in place at the end, so the outcome stays readable. Merge Anyway is
// hidden at a start, but going idle does not bring it back.
void CMergePage::SetRunningState(bool running)
{
  m_running = running;
  m_destination->SetRunning(running);
  m_nameEdit->setEnabled(!running);
  m_start->setVisible(!running);
  if (running)
    m_mergeAnyway->hide();
  m_stop->setVisible(running);
  m_pause->SetRunning(running);
  if (running) {
    m_statusIcon->show();
    m_status->show();
    UpdatePanel();
    // Start was hidden just above and can't keep the focus; Stop takes it, so the keyboard can end
    // the merge right away.
    m_stop->setFocus();
  } else {
    m_animation->stop();
    // Start is not visible during construction or while the other page shows, and then the focus
    // is left alone.
    if (m_start->isVisible())
      m_start->setFocus();
  }
  UpdateCommands();
}

// Adding stays possible during a merge; whatever removes, reorders or selects rows waits until the
// page is idle. An unknown command counts as disabled.
bool CMergePage::IsCommandEnabled(int command) const
{
  const bool idle = !m_running;
  const bool hasRows = m_model->Count() > 0;
  const bool hasSelection = !m_list->SelectedRows().isEmpty();
  switch (command) {
    case kCmdAddFiles:
    case kCmdAddFolder:
      return true;
    case kCmdRemove:
    case kCmdMoveUp:
    case kCmdMoveDown:
      return idle && hasSelection;
    case kCmdRemoveAll:
    case kCmdSelectAll:
    case kCmdAutoSort:
      return idle && hasRows;
    default:
      return false;
  }
}

// Needed after every change of rows, selection or running state, as the actions don't watch these
// themselves. The menu entries follow through enabledChanged.
void CMergePage::UpdateCommands()
{
  for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
    it.value()->setEnabled(IsCommandEnabled(it.key()));
  UpdatePlayButton();
}

void CMergePage::ShowContextMenu(const QPoint& pos)
{
  UpdateCommands();
  const QModelIndex index = m_list->indexAt(pos);
  QPoint at = pos;
  // From the keyboard: at the focused row's centre, else the list's top left.
  if (pos == QPoint(-1, -1) || !m_list->viewport()->rect().contains(pos)) {
    const QRect row = m_list->RowRect(m_list->currentIndex().row());
    at = row.isValid() && m_list->viewport()->rect().contains(row.center()) ? row.center() : QPoint(0, 0);
  }
  // A row at the requested point brings the full menu, a point without one the shorter menu, which
  // lacks Remove and the two moves. popup returns at once and does not wait for a choice.
  QMenu* menu = index.isValid() ? m_rowMenu : m_listMenu;
  menu->popup(m_list->viewport()->mapToGlobal(at));
}

// Writes only the two options; the widths were stored by the resize handlers already.
void CMergePage::SaveData()
{
  CMergeSettings& merge = m_settings.Merge();
  merge.SetSameAsInput(m_destination->SameAsInput());
  merge.SetDeleteSourceFiles(m_deleteSources->isChecked());
}

int CMergePage::RowCount() const
{
  return m_model->Count();
}

void CMergePage::Shutdown()
{
  if (m_shutDown)
    return;
  // Set before the work, so a second call returns at once and the destructor skips what the
  // closing window has already done.
  m_shutDown = true;
  m_batch.StopWorker();
  SaveData();
}

void CMergePage::reject()
{
  // Close and Escape close the program's window, which asks first while the
  // merge runs and stops it when it closes.
  if (auto* window = qobject_cast<QDialog*>(this->window()); window && window != this) {
    window->reject();
    return;
  }
  // Reached only when the page is its own window or sits in one that is no dialog. The base
  // class's reject is not called, since it would hide the page.
  m_batch.StopWorker();
}
