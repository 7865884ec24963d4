#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

// What an update handler may change on a command before its menu shows.
struct CommandState {
  bool enabled = true;
  std::optional<bool> checked;
  std::optional<QString> text;
};

// Keeps menu items current the way a frame window does: before a menu
// opens each item asks its update handler; an item that nobody handles is
// disabled, so a command without a handler can never be chosen.
class CCommandUpdater final {
 public:
  using UpdateHandler = std::function<void(CommandState& state)>;

  // Commands with an identifier at or above this are the window system's own and are left alone.
  static constexpr int kSystemCommandBase = 0xF000;

  void SetDisableIfNoHandler(bool disable) { m_disableIfNoHandler = disable; }
  bool DisableIfNoHandler() const { return m_disableIfNoHandler; }

  // A handled command: enabled unless its handler says otherwise.
  void Register(QAction* action, UpdateHandler handler = {});
  void Unregister(QAction* action);
  bool IsRegistered(QAction* action) const;

  // One update pass over the actions (separators and sub-menus are skipped).
  void Update(const QList<QAction*>& actions) const;
  // Updates the menu's items every time it is about to show.
  void Attach(QMenu* menu);

 private:
  struct Entry {
    QPointer<QAction> action;
    UpdateHandler handler;
  };
  QHash<const QAction*, Entry> m_entries;
  bool m_disableIfNoHandler = true;
};
