/*
 * Builds a dialog's button row and keeps a page's default button in place. The keeper listens to
 * the page's show events and to the application's focus changes; both paths end in Restore, which
 * asks for the page's default anew each time.
 */
#include "DialogButtons.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

QDialogButtonBox* MakeDialogButtons(QDialog* dialog, QDialogButtonBox::StandardButtons buttons)
{
  auto* box = new QDialogButtonBox(buttons, dialog);
  const struct {
    QDialogButtonBox::StandardButton button;
    const char* name;
  } names[] = {{QDialogButtonBox::Ok, "okButton"}, {QDialogButtonBox::Cancel, "cancelButton"}};
  for (const auto& entry : names) {
    // button() gives null for a standard button that was not requested, so a box without Cancel
    // just skips that name.
    if (QPushButton* button = box->button(entry.button))
      button->setObjectName(QString::fromLatin1(entry.name));
  }
  for (QAbstractButton* button : box->buttons()) {
    button->setIcon(QIcon());
    button->setMinimumWidth(84);
  }
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

namespace {

// Gives the default back to the page's own button; buttons elsewhere in the
// window take it from the page while it is hidden.
class CDefaultButtonKeeper final : public QObject {
 public:
  CDefaultButtonKeeper(QWidget* page, std::function<QPushButton*()> mainDefault)
      : QObject(page), m_page(page), m_mainDefault(std::move(mainDefault))
  {
    page->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      // Focus that leaves the application or goes to another window must not move the default, nor
      // may a hidden page claim it.
      if (!now || !m_page->isVisible() || now->window() != m_page->window())
        return;
      // Enter on a focused button presses that button, as in any dialog.
      if (auto* button = qobject_cast<QPushButton*>(now); button && button->autoDefault())
        return;
      Restore();
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == m_page && event->type() == QEvent::Show) {
      // Showing a page need not change the focus, so the default is restored here too, unless a
      // push button inside the page already has the focus.
      auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
      if (!focus || !m_page->isAncestorOf(focus))
        Restore();
    }
    return false;
  }

 private:
  void Restore()
  {
    QPushButton* main = m_mainDefault();
    // The page's other buttons give up the default before the main one takes it; a null main
    // leaves the page with none.
    for (QPushButton* button : m_page->findChildren<QPushButton*>()) {
      if (button != main && button->isDefault())
        button->setDefault(false);
    }
    if (main && !main->isDefault())
      main->setDefault(true);
  }

  QWidget* m_page;
  std::function<QPushButton*()> m_mainDefault;
};

}  // namespace

void KeepPageDefaultButton(QWidget* page, std::function<QPushButton*()> mainDefault)
{
  // The page owns the keeper as its QObject parent, so no pointer is kept here.
  new CDefaultButtonKeeper(page, std::move(mainDefault));
}
