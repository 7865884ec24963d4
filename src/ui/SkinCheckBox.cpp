/*
 * Enables hover events in both constructors and recolours the label through the palette's Active
 * and Inactive groups, so a disabled box keeps its usual text colour.
 */
#include "SkinCheckBox.h"

CSkinCheckBox::CSkinCheckBox(QWidget* parent) : QCheckBox(parent)
{
  setAttribute(Qt::WA_Hover);
}

CSkinCheckBox::CSkinCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
  setAttribute(Qt::WA_Hover);
}

void CSkinCheckBox::SetTextColor(const QColor& color)
{
  QPalette colors = palette();
  colors.setColor(QPalette::Active, QPalette::WindowText, color);
  colors.setColor(QPalette::Inactive, QPalette::WindowText, color);
  setPalette(colors);
}
