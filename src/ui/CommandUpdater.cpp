/*
 * Maps actions to handlers and, on each update pass, lets a handler fill a CommandState that is
 * then applied to its action. Attach runs such a pass from the menu's aboutToShow signal, so the
 * states are fresh when the menu opens. That connection holds a plain pointer to the updater,
 * which must therefore outlive the attached menu.
 */
#include "CommandUpdater.h"

#include <QAction>
#include <QMenu>

void CCommandUpdater::Register(QAction* action, UpdateHandler handler)
{
  if (action)
    m_entries.insert(action, Entry{action, std::move(handler)});
}

void CCommandUpdater::Unregister(QAction* action)
{
  m_entries.remove(action);
}

bool CCommandUpdater::IsRegistered(QAction* action) const
{
  return m_entries.contains(action);
}

void CCommandUpdater::Update(const QList<QAction*>& actions) const
{
  for (QAction* action : actions) {
    if (!action || action->isSeparator() || action->menu())
      continue;
    const auto it = m_entries.constFind(action);
    if (it == m_entries.cend()) {
      // An unhandled action is left as it is when its data converts to an integer of 0xF000 or
      // more; with 0xEFFF or no data it is disabled.
      bool isInt = false;
      const int id = action->data().toInt(&isInt);
      if (m_disableIfNoHandler && !(isInt && id >= kSystemCommandBase))
        action->setEnabled(false);
      continue;
    }
    CommandState state;
    state.checked = action->isCheckable() ? std::optional<bool>(action->isChecked()) : std::nullopt;
    if (it->handler)
      it->handler(state);
    action->setEnabled(state.enabled);
    if (state.checked && action->isCheckable())
      action->setChecked(*state.checked);
    if (state.text)
      action->setText(*state.text);
  }
}

void CCommandUpdater::Attach(QMenu* menu)
{
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { Update(menu->actions()); });
}
