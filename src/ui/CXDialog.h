#pragma once

#include "CommandUpdater.h"

#include <QDialog>

// The kit's dialog base: tooltips for its controls and menus whose items
// are updated before they show.
class CCXDialog : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CCXDialog)

 public:
  explicit CCXDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // Registers a tooltip; line breaks in the text start new lines.
  void AddTool(QWidget* control, const QString& text);
  // A tooltip from a command string of the form "status text\ntooltip".
  void AddToolFromCommandString(QWidget* control, const QString& commandString);

  CCommandUpdater& Commands() { return m_commands; }
  // The menu's items are updated every time it opens.
  void PrepareMenu(QMenu* menu) { m_commands.Attach(menu); }

  // Reads the controls back into the dialog's values.
  virtual void SaveData() {}

 protected:
  // A dialog larger than its screen (a large scale, a small screen) is
  // fitted into it, down to its minimum size.
  void showEvent(QShowEvent* event) override;
  // A dialog used as a page inside a window leaves Escape to that window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CCommandUpdater m_commands;
};

// Tab visits the widgets in this order (each right after the one before it).
void SetTabChain(const QList<QWidget*>& widgets);

// The part of a command string after its first line break, at most 80 characters.
QString ToolTipFromCommandString(const QString& commandString);
