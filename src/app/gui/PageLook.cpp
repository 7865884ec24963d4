/*
 * Gives pages one look: it sizes their bands, lays out the rows in them, colours their lists and
 * lets columns follow a list's width. The functions work on widgets the caller made and keep no
 * state between calls. The layouts they create belong to the band.
 */
#include "PageLook.h"

#include "ui/CXHeaderCtrl.h"
#include "ui/CXListCtrl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

namespace PageLook {

namespace {

constexpr QSize kRunButton(96, 30);
constexpr QSize kCloseButton(80, 30);

// Listens to a viewport's resize events and calls back only when the width differs: 300 x 200 to
// 300 x 260 does nothing. As the viewport's child it is deleted with it, so nobody has to keep a
// pointer.
class CWidthFollower final : public QObject {
 public:
  CWidthFollower(QWidget* viewport, std::function<void()> fit) : QObject(viewport), m_fit(std::move(fit))
  {
    viewport->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Resize) {
      auto* resize = static_cast<QResizeEvent*>(event);
      if (resize->size().width() != resize->oldSize().width())
        m_fit();
    }
    // False passes the event on; true would keep the resize from the viewport itself.
    return false;
  }

 private:
  std::function<void()> m_fit;
};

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
  // The 48-pixel band less two margins of 8 leaves 32, just enough for the 30-pixel buttons.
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

void FollowListWidth(CCXListCtrl* list, std::function<void()> fit)
{
  new CWidthFollower(list->viewport(), std::move(fit));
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
