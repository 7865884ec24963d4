/*
 * Runs the main window: a dark band with page tabs and a menu button above two pages, one of them
 * visible. The tab bar is the record of the current page, and ShowPage() brings the page widgets
 * in line with it. The pages begin as plain widgets and are replaced through SetPageWidget(); the
 * window calls them by method name through Qt's meta-object system, so it needs none of their
 * types. CloseFromEscape() and reject() ask before closing, and done() shuts the pages down before
 * it stores the window's state.
 */
#include "MainDlg.h"

#include "app/AppInfo.h"
#include "app/MainWindowLayout.h"
#include "app/PageTexts.h"
#include "settings/AppSettings.h"
#include "ui/MenuKeyWatcher.h"
#include "ui/UiResources.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// The program's main window is a dialog only to Qt: screen readers are told
// it is a frame, the role of an application's main window.
QAccessibleInterface* MainWindowFactory(const QString& key, QObject* object)
{
  // Qt passes the class name as the key. Null for any other class leaves the object to the
  // remaining factories.
  if (key == QLatin1String("CMainDlg")) {
    if (auto* window = qobject_cast<QWidget*>(object))
      return new QAccessibleWidget(window, QAccessible::Window);
  }
  return nullptr;
}

constexpr QColor kBandColor(64, 64, 64);
constexpr int kToolbarMargin = 4;

// Three white bars on the dark band.
QIcon MenuIcon()
{
  QIcon icon;
  // One pixmap for normal and one for double density, 28x22 and 56x44 pixels. With the ratio set,
  // the painter works in 28x22 units on both, so the bars need one set of coordinates.
  for (int scale : {1, 2}) {
    QPixmap pixmap(QSize(28, 22) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 235));
    for (int y : {5, 10, 15})
      painter.drawRoundedRect(QRectF(7, y, 14, 2), 1, 1);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

const char* const kTabStyle = R"(
QTabBar { background: transparent; }
QTabBar::tab {
  color: #d8d8d8; background: transparent; border: none;
  padding: 0px 16px; min-width: 120px; height: 30px; margin-right: 2px;
}
QTabBar::tab:hover:!selected { background: #565656; color: #ffffff; }
QTabBar::tab:selected { color: #202020; background: palette(window); border-top-left-radius: 3px;
  border-top-right-radius: 3px; }
)";

const char* const kMenuButtonStyle = R"(
QToolButton { border: none; border-radius: 3px; background: transparent; }
QToolButton:hover { background: #565656; }
QToolButton:pressed, QToolButton:checked, QToolButton[down="true"] { background: #2a2a2a; }
)";

}  // namespace

CMainDlg::CMainDlg(CAppSettings& settings, QWidget* parent)
    : CCXDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                            Qt::WindowCloseButtonHint),
      m_settings(settings)
{
  // A static local is initialised once per process, so a second main window does not install the
  // factory again.
  static const bool accessibleFrame = [] {
    QAccessible::installFactory(MainWindowFactory);
    return true;
  }();
  (void)accessibleFrame;
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(AppTitle());
  setWindowIcon(CUiResources::Instance().AppIcon());
  setSizeGripEnabled(false);
  // Has to come before CreateBand(), which asks for the bold font.
  CUiResources::Instance().CreateFonts(font());

  // m_pages must not hold null: the layout, the page switch and the questions use both entries
  // without a check.
  m_pages[kConvertPage] = new QWidget(this);
  m_pages[kConvertPage]->setObjectName(QStringLiteral("convertPage"));
  m_pages[kMergePage] = new QWidget(this);
  m_pages[kMergePage]->setObjectName(QStringLiteral("mergePage"));

  CreateBand();
  CreateMenu();
  CreateKeys();

  // The order counts: the minimum size needs the tab strip and button made by CreateBand(), and
  // RestorePlacement() fits the window to that minimum.
  UpdateMinimumSize();
  RestorePlacement();
  if (m_settings.AlwaysOnTop())
    ApplyAlwaysOnTop(true);
  ShowPage(m_settings.ActivePage());

  // Controls follow the state of their page whenever the program is idle.
  m_idleTimer = new QTimer(this);
  m_idleTimer->setInterval(200);
  connect(m_idleTimer, &QTimer::timeout, this, &CMainDlg::idleUpdate);
  m_idleTimer->start();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::CreateBand()
{
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName(QStringLiteral("mainTabs"));
  m_tabs->setFont(CUiResources::Instance().BoldFont());
  m_tabs->setDrawBase(false);
  m_tabs->setExpanding(false);
  m_tabs->setFocusPolicy(Qt::TabFocus);
  m_tabs->setAccessibleName(QStringLiteral("Pages"));
  m_tabs->setStyleSheet(QString::fromLatin1(kTabStyle));
  m_tabs->addTab(QStringLiteral("Convert M3U8 to MP4"));
  m_tabs->addTab(QStringLiteral("Merge segment files"));
  m_tabs->setTabToolTip(kConvertPage,
                        QStringLiteral("Convert M3U8 files (.m3u8) to MP4 or any other format in batch mode"));
  m_tabs->setTabToolTip(
      kMergePage, QStringLiteral("Merge M3U8 segment files (.ts) into a single file (if you don't have a .m3u8 file)"));
  // Measured once: the tab strip keeps this width.
  m_tabsWidth = m_tabs->sizeHint().width();
  // Connected after the tabs are added, because the first addTab() already changes the current
  // index and would call ShowPage() in a half-built window.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0)
      ShowPage(index);
  });

  m_menuButton = new QToolButton(this);
  m_menuButton->setObjectName(QStringLiteral("mainMenuButton"));
  m_menuButton->setIcon(MenuIcon());
  m_menuButton->setIconSize(QSize(28, 22));
  m_menuButton->setFixedSize(QSize(30, 24));
  m_menuButton->setToolTip(QStringLiteral("Main Menu (F10)"));
  m_menuButton->setAccessibleName(QStringLiteral("Main Menu"));
  m_menuButton->setFocusPolicy(Qt::TabFocus);
  m_menuButton->setStyleSheet(QString::fromLatin1(kMenuButtonStyle));
  connect(m_menuButton, &QToolButton::clicked, this, &CMainDlg::ShowMainMenu);
}

void CMainDlg::CreateMenu()
{
  m_mainMenu = new QMenu(this);
  m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
  // The command number travels in the action's data, where CommandAction() looks it up.
  auto add = [this](const QString& text, int command) {
    QAction* action = m_mainMenu->addAction(text);
    action->setData(command);
    return action;
  };
  // The window manager's own menu cannot be extended, so the option lives here.
  m_alwaysOnTop = add(QStringLiteral("Always On Top"), kCmdAlwaysOnTop);
  m_alwaysOnTop->setCheckable(true);
  connect(m_alwaysOnTop, &QAction::triggered, this, &CMainDlg::ToggleAlwaysOnTop);
  Commands().Register(m_alwaysOnTop, [this](CommandState& state) { state.checked = m_settings.AlwaysOnTop(); });
  m_mainMenu->addSeparator();
  add(QStringLiteral("Settings..."), kCmdSettings);
  add(QStringLiteral("Video && Audio Formats..."), kCmdFormats);
  m_mainMenu->addSeparator();
  add(QStringLiteral("Check for Updates..."), kCmdCheckUpdates);
  add(QStringLiteral("Email Us"), kCmdEmail);
  add(QStringLiteral("Web Site"), kCmdWebSite);
  add(QStringLiteral("About..."), kCmdAbout);
  PrepareMenu(m_mainMenu);

  // The menu shows each command's key; the keys work with the menu closed.
  const std::pair<int, QKeySequence> keys[] = {
      {kCmdAlwaysOnTop, QKeySequence(Qt::CTRL | Qt::Key_T)},
      {kCmdSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
      {kCmdFormats, QKeySequence(Qt::CTRL | Qt::Key_F)},
      // Ctrl+U belongs to the convert page's Add URL.
      {kCmdCheckUpdates, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
      {kCmdEmail, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
      {kCmdWebSite, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)},
      {kCmdAbout, QKeySequence(Qt::Key_F1)},
  };
  for (const auto& [command, key] : keys) {
    // Null for a number not in the menu, so each command in the table above must have been added
    // first.
    QAction* action = CommandAction(command);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    // A widget that holds the action gives its shortcut a place to work; the menu alone would not
    // while it is closed. The menu stays the owner.
    addAction(action);
  }
}

void CMainDlg::CreateKeys()
{
  auto shortcut = [this](const QKeySequence& key, void (CMainDlg::*run)()) {
    auto* item = new QShortcut(key, this);
    connect(item, &QShortcut::activated, this, run);
  };
  shortcut(QKeySequence(Qt::Key_F6), &CMainDlg::ShowOtherPage);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), &CMainDlg::ShowOtherPage);
  // With Shift held, Qt reports the Tab key as Backtab, so the backward key is registered in that
  // form, with and without the Shift modifier. Between two pages, backward and forward are the
  // same step.
  shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), &CMainDlg::ShowOtherPage);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Backtab), &CMainDlg::ShowOtherPage);
  shortcut(QKeySequence(Qt::Key_F10), &CMainDlg::ShowMainMenuFromKeyboard);
  // Alt on its own opens the menu once the key is up, as a menu bar would.
  auto* altKey = new CMenuKeyWatcher(this);
  // Queued, so the menu's own event loop starts after the watcher has finished with the key, not
  // inside its signal.
  connect(altKey, &CMenuKeyWatcher::altReleased, this, &CMainDlg::ShowMainMenuFromKeyboard, Qt::QueuedConnection);
}

void CMainDlg::ShowOtherPage()
{
  // The page numbers are 0 and 1, so 1 - page is the other one.
  ShowPage(1 - CurrentPage());
}

void CMainDlg::ShowMainMenuFromKeyboard()
{
  if (m_mainMenu->isVisible() || !isVisible())
    return;
  // Opened by a key, the menu starts on its first command so arrows and Enter work at once.
  QTimer::singleShot(0, m_mainMenu, [this] {
    for (QAction* action : m_mainMenu->actions()) {
      if (!action->isSeparator() && action->isEnabled()) {
        m_mainMenu->setActiveAction(action);
        break;
      }
    }
  });
  // Returns only when the menu has closed. The timer is therefore set before this call and fires
  // inside the menu's event loop.
  ShowMainMenu();
}

QAction* CMainDlg::CommandAction(int command) const
{
  for (QAction* action : m_mainMenu->actions()) {
    // A separator has no data, which reads as 0, so it is passed over rather than compared.
    if (!action->isSeparator() && action->data().toInt() == command)
      return action;
  }
  return nullptr;
}

void CMainDlg::RestorePlacement()
{
  // The screen the window was on, when it is still there.
  const MainWindowPlacement& stored = m_settings.MainWindow();
  // The centre of the stored rectangle decides: 800x600 at (2000, 100) looks for a screen at
  // (2399, 399). If no screen covers that point, the primary one is used.
  const QScreen* screen =
      stored.IsStored()
          ? QGuiApplication::screenAt(QRect(stored.left, stored.top, stored.width, stored.height).center())
          : nullptr;
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  // The fixed area serves only when Qt reports no screen at all.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const QRect rect = FitRectIntoArea(InitialMainWindowRect(stored, area), area, minimumSize());
  resize(rect.size());
  move(rect.topLeft());
}

void CMainDlg::UpdateMinimumSize()
{
  // Small enough for any screen, large enough that no control of a page is cut.
  QSize page = kMainPageMinimum;
  // Takes the larger width and height of both pages, so switching pages never needs a bigger
  // window.
  for (QWidget* widget : m_pages)
    page = page.expandedTo(widget->minimumSizeHint());
  // The band needs the tabs, a gap of 8, the button and a margin on both sides: with tabs 320
  // wide, 320 + 8 + 30 + 8 = 366.
  const int band = m_tabsWidth + 8 + m_menuButton->width() + 2 * kToolbarMargin;
  setMinimumSize(std::max(page.width(), band), page.height() + kMainBandHeight);
}

void CMainDlg::ShowPage(int page)
{
  // Any other number, such as an odd stored setting, becomes the convert page, which keeps the
  // index into m_pages in range.
  if (page != kMergePage)
    page = kConvertPage;
  m_pages[page]->show();
  m_pages[1 - page]->hide();
  // Changing the index emits currentChanged, which calls ShowPage() again; that inner call finds
  // the index already right and goes no deeper.
  if (m_tabs->currentIndex() != page)
    m_tabs->setCurrentIndex(page);
  // Done last, since hiding the page that had the focus moves it elsewhere.
  m_pages[page]->setFocus();
  update();
}

int CMainDlg::CurrentPage() const
{
  return m_tabs->currentIndex() == kMergePage ? kMergePage : kConvertPage;
}

QWidget* CMainDlg::PageWidget(int page) const
{
  return page == kMergePage ? m_pages[kMergePage] : m_pages[0];
}

// Takes ownership of the widget and deletes the page it replaces, so pointers to the old page are
// invalid afterwards. A null widget changes nothing.
void CMainDlg::SetPageWidget(int page, QWidget* widget)
{
  if (!widget)
    return;
  page = page == kMergePage ? kMergePage : kConvertPage;
  QWidget* old = std::exchange(m_pages[page], widget);
  widget->setParent(this);
  widget->setGeometry(old->geometry());
  // setParent() hides a widget, so its visibility has to be set again after it.
  widget->setVisible(CurrentPage() == page);
  delete old;
  // Tab goes from the page tabs to the menu button, then through the page.
  setTabOrder(m_tabs, m_menuButton);
  setTabOrder(m_menuButton, widget);
  UpdateMinimumSize();
  // The new page may have raised the minimum size, so the placement is worked out again, but only
  // while hidden: a window on screen is not moved back.
  if (!isVisible())
    RestorePlacement();
}

bool CMainDlg::IsAlwaysOnTop() const
{
  return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void CMainDlg::ToggleAlwaysOnTop()
{
  m_settings.SetAlwaysOnTop(!m_settings.AlwaysOnTop());
  ApplyAlwaysOnTop(m_settings.AlwaysOnTop());
  // The click has already flipped the action's own mark; setting it from the settings keeps the
  // two in agreement.
  m_alwaysOnTop->setChecked(m_settings.AlwaysOnTop());
}

void CMainDlg::ApplyAlwaysOnTop(bool on)
{
  if (IsAlwaysOnTop() == on)
    return;
  // setWindowFlag() would hide the window to re-create it, and hiding a
  // dialog ends its modal loop, which ends the program: change the flag on
  // the existing native window instead.
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  // This only records the flags in the widget. The native window gets them from setFlags() below;
  // before it exists, as in the constructor, the recorded flags are used when it is created.
  overrideWindowFlags(flags);
  if (QWindow* handle = windowHandle())
    handle->setFlags(flags);
}

void CMainDlg::ShowMainMenu()
{
  // exec() blocks until the menu closes, so the button looks pressed for that time.
  // keyPressEvent() also reads this state to tell that the menu is open.
  m_menuButton->setDown(true);
  // Brings marks such as "Always On Top" up to date before the menu is measured and shown.
  Commands().Update(m_mainMenu->actions());
  const QSize menuSize = m_mainMenu->sizeHint();
  const QPoint corner = m_menuButton->mapToGlobal(QPoint(m_menuButton->width(), m_menuButton->height()));
  // Lines up the right edges of menu and button: with the button ending at x = 900 and a menu 220
  // wide, the menu starts at 680.
  m_mainMenu->exec(QPoint(corner.x() - menuSize.width(), corner.y()));
  m_menuButton->setDown(false);
}

void CMainDlg::StoreState()
{
  m_settings.SetActivePage(CurrentPage());
  // pos() includes the window frame and size() does not; RestorePlacement() uses move() and
  // resize(), which follow the same convention.
  m_settings.SetMainWindow(
      PlacementToStore(m_settings.MainWindow(), isMinimized(), isMaximized(), QRect(pos(), size())));
}

QString CMainDlg::QuitQuestion() const
{
  bool running[2] = {};
  for (int page : {kConvertPage, kMergePage}) {
    QWidget* widget = m_pages[page];
    // A page without this method counts as idle. To be found, it must be a slot or Q_INVOKABLE,
    // and it must return bool.
    if (widget->metaObject()->indexOfMethod("IsBatchRunning()") >= 0)
      QMetaObject::invokeMethod(widget, "IsBatchRunning", Qt::DirectConnection, Q_RETURN_ARG(bool, running[page]));
  }
  if (running[kConvertPage] && running[kMergePage])
    return QStringLiteral("A conversion and a merge are running. Stop them and quit?");
  if (running[kConvertPage])
    return QStringLiteral("A conversion is running. Stop it and quit?");
  if (running[kMergePage])
    return QStringLiteral("A merge is running. Stop it and quit?");
  return {};
}

QString CMainDlg::EscapeQuestion() const
{
  if (m_listsKept)
    return {};
  int rows[2] = {};
  for (int page : {kConvertPage, kMergePage}) {
    QWidget* widget = m_pages[page];
    if (widget->metaObject()->indexOfMethod("RowCount()") >= 0)
      QMetaObject::invokeMethod(widget, "RowCount", Qt::DirectConnection, Q_RETURN_ARG(int, rows[page]));
  }
  // A page without RowCount() counts as having 0 rows. An empty text from here means that nothing
  // needs to be asked.
  return CloseWithRowsQuestion(rows[kConvertPage], rows[kMergePage]);
}

// The question about listed rows belongs to Escape alone; reject() by itself asks only about
// running batches.
void CMainDlg::CloseFromEscape()
{
  // A running batch has its own question, asked by reject().
  const QString question = QuitQuestion().isEmpty() ? EscapeQuestion() : QString();
  if (!question.isEmpty()) {
    QMessageBox box(QMessageBox::Question, AppTitle(), question, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("escapeQuestion"));
    QPushButton* close = box.addButton(QStringLiteral("Close"), QMessageBox::DestructiveRole);
    close->setObjectName(QStringLiteral("closeAnywayButton"));
    QPushButton* keep = box.addButton(QStringLiteral("Keep Open"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepOpenButton"));
    // "Keep Open" answers both Enter and Escape, so pressing Escape twice does not close the
    // window.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // Anything but a click on "Close" keeps the window, including closing the box itself.
    if (box.clickedButton() != close)
      return;
  }
  reject();
}

void CMainDlg::reject()
{
  // Quitting throws away the running task's partial output: never by accident.
  const QString question = QuitQuestion();
  if (!question.isEmpty()) {
    QMessageBox box(QMessageBox::Question, AppTitle(), question, QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("quitQuestion"));
    QPushButton* quit = box.addButton(QStringLiteral("Stop and Quit"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("stopAndQuitButton"));
    QPushButton* keep = box.addButton(QStringLiteral("Keep Running"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepRunningButton"));
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() != quit)
      return;
  }
  CCXDialog::reject();
}

void CMainDlg::keyPressEvent(QKeyEvent* event)
{
  // An Escape meant for a menu or a list's pop-up never closes the window.
  if (event->key() == Qt::Key_Escape && (QApplication::activePopupWidget() || m_menuButton->isDown())) {
    event->accept();
    return;
  }
  // QDialog would answer a plain Escape with reject(); taking the key here puts the question about
  // listed rows first.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    CloseFromEscape();
    return;
  }
  CCXDialog::keyPressEvent(event);
}

void CMainDlg::done(int result)
{
  // Pages stop their batches and write their settings back first.
  for (QWidget* page : m_pages) {
    // The direct call returns only when the page's Shutdown() has finished, so what it writes to
    // the settings is there before the window's state is stored.
    if (page->metaObject()->indexOfMethod("Shutdown()") >= 0)
      QMetaObject::invokeMethod(page, "Shutdown", Qt::DirectConnection);
  }
  // done() can be called more than once. The state is taken the first time, before the base class
  // hides the window, and a later call does not overwrite it.
  if (!m_stateStored) {
    StoreState();
    m_stateStored = true;
  }
  // Without this, idleUpdate would go on running over pages that have already shut down.
  m_idleTimer->stop();
  CCXDialog::done(result);
}

void CMainDlg::LayoutChildren()
{
  // The toolbar is the button with a small margin on its right.
  const QSize toolbar = m_menuButton->size() + QSize(kToolbarMargin, 0);
  const MainLayout layout = ComputeMainLayout(size(), m_tabsWidth, toolbar);
  m_tabs->setGeometry(layout.tabs);
  // The layout reserves 30 + 4 = 34 for the toolbar; the button takes its own 30 from the left,
  // which leaves the margin on its right.
  m_menuButton->setGeometry(QRect(layout.toolbar.topLeft(), m_menuButton->size()));
  for (QWidget* page : m_pages)
    page->setGeometry(layout.pages);
}

void CMainDlg::resizeEvent(QResizeEvent* event)
{
  CCXDialog::resizeEvent(event);
  // A minimised or empty window gives no useful size, so the children keep the geometry they had.
  if (!isMinimized() && width() > 0 && height() > 0)
    LayoutChildren();
}

void CMainDlg::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  // Only the band is painted here; the tabs and the button are child widgets drawn on top of it.
  painter.fillRect(QRect(0, 0, width(), kMainBandHeight), kBandColor);
}

void CMainDlg::mousePressEvent(QMouseEvent* event)
{
  // A press on the bare band moves the window, as a press on its caption would.
  if (event->button() == Qt::LeftButton && event->position().y() < kMainBandHeight && windowHandle()) {
    // The window system carries the move from here on, so no handler for mouse moves or the
    // release is needed.
    windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  CCXDialog::mousePressEvent(event);
}
