#pragma once

#include "ui/CXDialog.h"

#include <QAction>

class CAppSettings;
class QMenu;
class QTabBar;
class QTimer;
class QToolButton;

// The program's main window: a dark band with the two page tabs and the
// main-menu button, the two pages below it. It restores its placement and
// last page from the settings and writes them back when it closes.
class CMainDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMainDlg)

 public:
  // Command numbers; each menu action carries its number as data.
  enum Command {
    kCmdAlwaysOnTop = 32,
    kCmdSettings = 32777,
    kCmdEmail = 32814,
    kCmdWebSite = 32815,
    kCmdFormats = 32818,
    kCmdCheckUpdates = 32833,
    kCmdMainMenu = 32834,
    kCmdAbout = 57664,
    kCmdNextPage = 57680,
  };
  enum Page { kConvertPage = 0, kMergePage = 1 };

  explicit CMainDlg(CAppSettings& settings, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Shows page 0 or 1 (anything else counts as 0) and selects its tab.
  void ShowPage(int page);
  int CurrentPage() const;
  QWidget* PageWidget(int page) const;
  // Puts the widget in the page's place (the window takes it; the old one is
  // deleted). A page with an invokable "Shutdown()" hears it when the window
  // closes, before the state is stored; one with an invokable
  // "IsBatchRunning()" is asked before the window closes.
  void SetPageWidget(int page, QWidget* widget);
  QTabBar* Tabs() const { return m_tabs; }
  QToolButton* MenuButton() const { return m_menuButton; }
  QMenu* MainMenu() const { return m_mainMenu; }
  // The main menu's action for a command; null when the menu has none.
  QAction* CommandAction(int command) const;

  void ToggleAlwaysOnTop();
  bool IsAlwaysOnTop() const;
  // Opens the main menu under its button (blocks until it closes).
  void ShowMainMenu();

  // Stores the page and the placement now (also done when the window closes).
  void StoreState();

 signals:
  // Sent while the program is idle, for pages to update their controls.
  void idleUpdate();

 public slots:
  void done(int result) override;
  // Escape, the close box and the pages' Close: while a batch runs the user
  // is asked first, and keeping it running is the default answer.
  void reject() override;

 public:
  // The question asked then; empty while nothing runs.
  QString QuitQuestion() const;
  // The question Escape asks while idle with rows in a list that is not
  // kept; empty when the lists are empty or kept.
  QString EscapeQuestion() const;
  // The lists come back at the next start.
  void SetListsKept(bool kept) { m_listsKept = kept; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateBand();
  void CreateMenu();
  void CreateKeys();
  void ShowOtherPage();
  void ShowMainMenuFromKeyboard();
  void RestorePlacement();
  void UpdateMinimumSize();
  void ApplyAlwaysOnTop(bool on);
  void LayoutChildren();
  // Escape closes as Close does, but never throws rows away unasked.
  void CloseFromEscape();

  CAppSettings& m_settings;
  QTabBar* m_tabs = nullptr;
  QToolButton* m_menuButton = nullptr;
  QMenu* m_mainMenu = nullptr;
  QWidget* m_pages[2] = {};
  QAction* m_alwaysOnTop = nullptr;
  QTimer* m_idleTimer = nullptr;
  int m_tabsWidth = 0;
  bool m_stateStored = false;
  bool m_listsKept = false;
};
