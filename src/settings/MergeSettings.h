#pragma once

#include "PageSettings.h"

// What the merge page remembers: its check boxes, the last file and folder
// choices, the width of its segment list and the list's column widths.
class CMergeSettings final : public CPageSettings {
 public:
  static constexpr int kColumnCount = 3;

  CMergeSettings();

  int Load(const QSettings& storage) override;
  void Save(QSettings& storage) const override;

  // Written with the width the page last gave its segment list; never read back.
  int ListWidth() const { return m_listWidth; }
  void SetListWidth(int width) { m_listWidth = width; }

 private:
  int m_listWidth = -1;
};
