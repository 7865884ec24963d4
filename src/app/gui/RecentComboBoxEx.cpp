/*
 * Fills a path combo box from a bound recent list and turns the choice of its last item into
 * clearing that list. Bind comes first and adds nothing; Refill does the filling.
 */
#include "RecentComboBoxEx.h"

#include "settings/RecentFolderList.h"
#include "ui/SystemImageList.h"

#include <QFileInfo>

namespace {

// Item data that marks the clearing item.
constexpr int kClearItemRole = Qt::UserRole + 100;

}  // namespace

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
  if (!m_list)
    return;
  int added = 0;
  for (const QString& entry : m_list->Entries()) {
    // The first empty entry ends the list; entries after it are not shown.
    if (entry.isEmpty())
      break;
    // A path that no longer exists stays in the list, only without an icon.
    InsertItem(added++, entry, QFileInfo::exists(entry) ? GetFileIcon(entry) : QIcon());
  }
  if (added > 0 && !m_clearCaption.isEmpty()) {
    addItem(m_clearCaption);
    setItemData(count() - 1, true, kClearItemRole);
  }
}

int CRecentComboBoxEx::ClearItemIndex() const
{
  for (int i = count() - 1; i >= 0; --i) {
    if (itemData(i, kClearItemRole).toBool())
      return i;
  }
  return -1;
}

void CRecentComboBoxEx::OnActivated(int index)
{
  // ClearItemIndex() is -1 without a clearing item, so an index of -1 must be turned away first or
  // it would match.
  if (index < 0 || index != ClearItemIndex())
    return;
  if (m_list)
    m_list->Clear();
  clear();
  emit recentListCleared();
}
