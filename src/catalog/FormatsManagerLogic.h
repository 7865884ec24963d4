#pragma once

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

class CMediaFormatCatalog;
class CMediaFormat;
class CMediaItem;
class CMediaPreset;

// The "Video & Audio Formats" manager without its widgets. Preset commands
// change the selected format's list in place; the check boxes of categories
// and formats are committed, and the file written, by Close. Presets taken
// out of a list (deleted or replaced by a reset) stay alive until this
// object is destroyed, so that a page still pointing at one can let go of
// it when it refills its lists after the dialog.
class CFormatsManagerLogic final {
 public:
  explicit CFormatsManagerLogic(CMediaFormatCatalog& catalog);
  ~CFormatsManagerLogic();
  CFormatsManagerLogic(const CFormatsManagerLogic&) = delete;
  CFormatsManagerLogic& operator=(const CFormatsManagerLogic&) = delete;

  CMediaFormatCatalog& Catalog() const { return m_catalog; }

  // Checked: shown in the format lists (no MEDIA_HIDDEN once committed).
  bool IsChecked(const CMediaItem* item) const;
  void SetChecked(const CMediaItem* item, bool checked);

  // A category or nothing shows no presets.
  void Select(CMediaItem* item);
  CMediaItem* Selected() const { return m_selected; }
  CMediaFormat* SelectedFormat() const;

  // The rows are the selected format's presets in order.
  int RowCount() const;
  const CMediaPreset* Row(int row) const;
  int DefaultRow() const;

  bool CanAddPreset() const { return SelectedFormat() != nullptr; }
  bool CanReset() const { return SelectedFormat() != nullptr; }
  // None of the rows may be in use by a page.
  bool CanDelete(const QList<int>& rows) const;
  bool CanEdit(const QList<int>& rows) const { return ValidRows(rows); }
  bool CanSetDefault(const QList<int>& rows) const { return ValidRows(rows); }
  bool CanMoveUp(const QList<int>& rows) const;
  bool CanMoveDown(const QList<int>& rows) const;

  // A preset named "New Preset" with the settings of the first selected row,
  // else of the default preset; all zero for a format without presets.
  std::unique_ptr<CMediaPreset> NewPreset(const QList<int>& selectedRows) const;
  // Puts it below the first selected row (at the end when none); its row.
  int InsertPreset(std::unique_ptr<CMediaPreset> preset, const QList<int>& selectedRows);
  // The default mark stays with its preset; a deleted default passes it to
  // the first row.
  void DeleteRows(QList<int> rows);
  void SetDefaultRow(int row);
  // The first selected row trades places with its neighbour; its new row,
  // or -1 when it cannot move.
  int MoveUp(const QList<int>& rows);
  int MoveDown(const QList<int>& rows);
  // The built-in presets again, for the selected format or for every one.
  void Reset();
  void ResetAll();

  // Commits the check boxes, marks the catalogue modified and saves it.
  // Save's result.
  int Close();

 private:
  bool ValidRows(const QList<int>& rows) const;
  static int FirstRow(const QList<int>& rows);
  int Swap(int row, int other);
  void ResetFormat(CMediaFormat& format);

  CMediaFormatCatalog& m_catalog;
  QHash<const CMediaItem*, bool> m_checked;
  CMediaItem* m_selected = nullptr;
  std::vector<std::unique_ptr<CMediaPreset>> m_removed;
};
