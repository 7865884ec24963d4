#include "PageLook.h"

#include "ui/CXHeaderCtrl.h"
#include "ui/CXListCtrl.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace PageLook {

namespace {

constexpr QSize kRunButton(96, 30);
constexpr QSize kCloseButton(80, 30);

}  // namespace

QIcon Icon(QPixmap (*draw)(qreal))
{
  QIcon icon;
  icon.addPixmap(draw(1.0));
  icon.addPixmap(draw(2.0));
  return icon;
}

void StyleList(CCXListCtrl* list)
{
  QPalette colors = list->palette();
  colors.setColor(QPalette::Base, kListBackground);
  list->setPalette(colors);
  list->setFrameShape(QFrame::NoFrame);
  CCXHeaderCtrl* header = list->Header();
  header->SetBackgroundColor(QColor(250, 250, 250));
  header->SetNoBottomLine(false);
  header->SetBottomLineColor(kListLine);
  header->SetFixedHeight(26);
}

QHBoxLayout* LayOutButtonRow(QWidget* band, QWidget* left, const QList<QPushButton*>& runButtons, QPushButton* close)
{
  band->setFixedHeight(kBottomBandHeight);
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(kMargin, 8, kMargin, 8);
  row->setSpacing(8);
  row->addWidget(left);
  row->addStretch(1);
  for (QPushButton* button : runButtons) {
    button->setMinimumSize(kRunButton);
    row->addWidget(button);
  }
  close->setMinimumSize(kCloseButton);
  row->addWidget(close);
  return row;
}

QHBoxLayout* LayOutToolBand(QWidget* band, QWidget* toolbar)
{
  band->setFixedHeight(kTopBandHeight);
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(8, 6, 8, 7);
  row->addWidget(toolbar);
  row->addStretch(1);
  return row;
}

}  // namespace PageLook
