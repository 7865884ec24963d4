#pragma once

#include "catalog/FormatsManagerLogic.h"
#include "ui/CXDialog.h"

#include <functional>

class CCXListCtrl;
class CMediaFormatCatalog;
class CMediaPreset;
class CMediaFormat;
class QPushButton;
class QStandardItemModel;
class QTreeWidget;
class QTreeWidgetItem;

// "Video & Audio Formats": which formats the format lists offer, and each
// format's presets (add, delete, edit, order, default, reset to the
// built-in ones). However it is closed, the changes are committed and the
// catalogue is saved; presets it took out of a list stay alive until the
// dialog is destroyed, so refill the pages' lists before that.
class CFormatsManagerDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CFormatsManagerDlg)

 public:
  explicit CFormatsManagerDlg(CMediaFormatCatalog& catalog, QWidget* parent = nullptr);
  ~CFormatsManagerDlg() override;

  QTreeWidget* Tree() const { return m_tree; }
  CCXListCtrl* PresetList() const { return m_list; }
  QPushButton* Button(const QString& objectName) const;
  const CFormatsManagerLogic& Logic() const { return m_logic; }
  // The tree item of a category or format.
  QTreeWidgetItem* TreeItem(const CMediaItem* item) const;

  // Opens the preset editor; tests replace it. True when the preset was changed.
  std::function<bool(const CMediaFormat& format, CMediaPreset& preset)> editPreset;

  void OnAddPreset();
  void OnDelete();
  void OnEdit();
  void OnDefault();
  void OnMoveUp();
  void OnMoveDown();
  void OnReset();
  void OnResetAll();
  // Enables the commands that apply to the current selection.
  void UpdateCommands();

 public slots:
  void done(int result) override;

 private:
  void FillTree();
  void LoadList(const QList<int>& selectRows = {});
  void OnTreeSelection();

  CFormatsManagerLogic m_logic;
  QTreeWidget* m_tree;
  CCXListCtrl* m_list;
  QStandardItemModel* m_model;
  QList<QPushButton*> m_buttons;
  bool m_closed = false;
};
