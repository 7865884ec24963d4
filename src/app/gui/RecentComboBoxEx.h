#pragma once

#include "ui/AutoCompleteComboBoxEx.h"

class CRecentFolderList;

// A path combo box filled from a recent-folder list, with a last item that
// clears the list ("Clear Recent List").
class CRecentComboBoxEx : public CAutoCompleteComboBoxEx {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CRecentComboBoxEx)

 public:
  explicit CRecentComboBoxEx(QWidget* parent = nullptr, int mode = 0);

  // The list is not owned.
  void Bind(CRecentFolderList* list, const QString& clearCaption);
  // Empties the control and adds the list's entries, then the clearing item when there was one.
  void Refill();
  bool HasClearItem() const { return ClearItemIndex() >= 0; }
  // Found by its mark, so that items inserted at the top after a refill do not shift it.
  int ClearItemIndex() const;

 signals:
  // The user chose the clearing item: the bound list and the control are empty now.
  void recentListCleared();

 private:
  void OnActivated(int index);

  CRecentFolderList* m_list = nullptr;
  QString m_clearCaption;
};
