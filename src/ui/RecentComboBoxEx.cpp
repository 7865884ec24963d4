/*
 * Shows a bound list of recent entries in a combo box, with an optional last row that empties the
 * list. Bind stores only the list and caption, so Refill must follow to show them. m_clearIndex
 * ties Refill to OnActivated: it marks the clearing row, or is -1 when there is none.
 */
#include "RecentComboBoxEx.h"

#include "app/RecentFolderList.h"
#include "services/gui/SystemImageList.h"

#include <QFileInfo>

CRecentComboBoxEx::CRecentComboBoxEx(QWidget* parent, int mode) : CAutoCompleteComboBoxEx(parent, mode)
{
  connect(this, &QComboBox::activated, this, &CRecentComboBoxEx::OnActivated);
}

void CRecentComboBoxEx::Bind(CRecentFolderList* list, const QString& clearCaption)
{
  m_list = list;
  m_clearCaption = clearCaption;
}

void CRecentComboBoxEx::Refill()
{
  clear();
  m_clearIndex = -1;
  if (!m_list)
    return;
  int added = 0;
  // Stops at the first empty entry; a path that no longer exists stays listed, without an icon.
  for (const QString& entry : m_list->Entries()) {
    if (entry.isEmpty())
      break;
    InsertItem(added++, entry, QFileInfo::exists(entry) ? GetFileIcon(entry) : QIcon());
  }
  if (added > 0 && !m_clearCaption.isEmpty()) {
    addItem(m_clearCaption);
    m_clearIndex = count() - 1;
  }
}

void CRecentComboBoxEx::OnActivated(int index)
{
  // The negative test matters because -1 would otherwise match an absent clearing row.
  if (index < 0 || index != m_clearIndex)
    return;
  if (m_list)
    m_list->Clear();
  clear();
  m_clearIndex = -1;
  emit recentListCleared();
}
