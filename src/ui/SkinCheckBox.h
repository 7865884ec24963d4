#pragma once

#include <QCheckBox>
#include <QColor>

// A check box whose text colour can be set (for check boxes on coloured
// panels) and that repaints as the mouse enters and leaves.
class CSkinCheckBox final : public QCheckBox {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSkinCheckBox)

 public:
  explicit CSkinCheckBox(QWidget* parent = nullptr);
  explicit CSkinCheckBox(const QString& text, QWidget* parent = nullptr);

  void SetTextColor(const QColor& color);
  bool IsHovered() const { return underMouse(); }
};
