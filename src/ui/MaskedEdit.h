#pragma once

#include "MaskedEditLogic.h"

#include <QLineEdit>

// A line edit that accepts only characters fitting its mask (see
// CMaskedEditLogic). Cut and Delete clear without touching the clipboard.
class CMaskedEdit : public QLineEdit {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CMaskedEdit)

 public:
  explicit CMaskedEdit(QWidget* parent = nullptr);

  void SetMask(const QString& mask, const QString& allowed);
  const QString& Mask() const { return m_logic.Mask(); }

  // The operations behind the keys, also reachable from the context menu.
  void ClearSelection();
  void PasteClipboard();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void LoadState();
  void StoreState();

  CMaskedEditLogic m_logic;
};
