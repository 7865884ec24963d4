/*
 * Drives small UI building blocks directly and checks the visible or stored result: the checked
 * row, the opened URL, painted pixels, menu item states and tool tip text. The widgets, models and
 * menus are locals, so the tests share no fixture. The URL opener is the exception: it is swapped
 * through a function and has to be put back by the test that replaced it.
 */
#include "support/TestEnv.h"
#include "ui/CXDialog.h"
#include "ui/CheckListCtrl.h"
#include "ui/CommandUpdater.h"
#include "ui/DesktopLauncher.h"
#include "ui/GradientFill.h"
#include "ui/ImageList.h"
#include "ui/LinkButton.h"
#include "ui/SingleChoiceModel.h"
#include "ui/SkinButton.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>

TEST(CheckList, OneChoiceAtMost)
{
  CSingleChoiceModel model;
  for (const char* text : {"a", "b", "c"})
    model.AddRow(QString::fromLatin1(text));
  // A model with rows but no choice reports -1, so callers have to handle that value before using
  // the result as a row index.
  EXPECT_EQ(model.CheckedRow(), -1);
  model.CheckRow(1);
  EXPECT_EQ(model.CheckedRow(), 1);
  // What a click on the box or the space bar does: the row becomes the choice.
  model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(model.CheckedRow(), 2);
  EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // Unchecking the chosen row keeps it chosen.
  model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(model.CheckedRow(), 2);

  CCheckListCtrl list;
  list.AddRow(QStringLiteral("x"));
  list.AddRow(QStringLiteral("y"));
  list.CheckRow(1);
  EXPECT_EQ(list.GetCheckedRow(), 1);
}

TEST(LinkButton, ClickOpensItsUrlOnly)
{
  QList<QUrl> opened;
  // The lambda records the URL instead of opening a browser, and returns true as a successful
  // opener would. It holds a reference to the local list, so the old opener must be restored
  // before this test returns.
  const UrlOpener old = SetUrlOpener([&opened](const QUrl& url) {
    opened << url;
    return true;
  });
  CLinkButton link;
  link.click();  // no URL: nothing
  EXPECT_TRUE(opened.isEmpty());
  link.SetLink(QStringLiteral("https://www.brindlow.example"), QStringLiteral("Home page"));
  EXPECT_EQ(link.text(), QStringLiteral("https://www.brindlow.example"));
  link.click();
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.brindlow.example"))});
  SetUrlOpener(old);

  link.setGeometry(10, 20, 500, 18);
  link.FitToText();
  EXPECT_EQ(link.geometry().topLeft(), QPoint(10, 20));
  // Fitting changes the width only to the text's advance plus 4 pixels; the top left corner from
  // setGeometry stays where it was.
  EXPECT_EQ(link.width(), link.fontMetrics().horizontalAdvance(link.text()) + 4);
}

TEST(GradientFill, BandsStepEvenly)
{
  QImage image(3, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  // Ten pixel rows give ten bands, so band k has the start colour plus k tenths of the difference.
  // The last row is (90, 180, 45): the end colour itself is not reached.
  GradientFillBands(painter, image.rect(), QColor(0, 0, 0), QColor(100, 200, 50), kGradientVertical, 1, 1, 1);
  painter.end();
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(image.pixelColor(1, k), QColor(10 * k, 20 * k, 5 * k)) << k;

  // Half the way with numerator / denominator 1 / 2.
  EXPECT_EQ(GradientBandColor(9, 1, 10, QColor(0, 0, 0), QColor(100, 200, 50), 1, 2), QColor(45, 90, 22));
}

TEST(SkinButton, SkinStates)
{
  CImageList skin(QSize(24, 24));
  // The order matters, because the state number picks the piece: 0 is black for the normal button,
  // 3 is blue for checked and 4 is gray for disabled.
  const QColor colours[] = {Qt::black, Qt::yellow, Qt::green, Qt::blue, Qt::gray};
  for (const QColor& colour : colours) {
    QPixmap piece(24, 24);
    piece.fill(colour);
    skin.Add(piece);
  }
  CSkinButton button;
  button.SetStyle(0);
  button.SetSkin(&skin, CSkinButton::kSkinSingle);
  button.resize(24, 24);
  EXPECT_EQ(button.grab().toImage().pixelColor(1, 1), QColor(Qt::black));
  button.setEnabled(false);
  EXPECT_EQ(button.grab().toImage().pixelColor(1, 1), QColor(Qt::gray));
  button.setEnabled(true);
  // Qt ignores setChecked on a button that is not checkable, so this has to come first.
  button.setCheckable(true);
  button.setChecked(true);
  EXPECT_EQ(button.grab().toImage().pixelColor(1, 1), QColor(Qt::blue));

  // A false first argument gives 4 even when all the others are true. In the next two calls the
  // fourth argument takes precedence over the fifth: both set gives 1, the fifth alone gives 2.
  EXPECT_EQ(CSkinButton::SkinState(false, true, true, true, true), 4);
  EXPECT_EQ(CSkinButton::SkinState(true, false, false, true, true), 1);
  EXPECT_EQ(CSkinButton::SkinState(true, false, false, false, true), 2);
}

TEST(CommandUpdater, MenuItemsFollowTheirHandlers)
{
  QMenu menu;
  QAction* handled = menu.addAction(QStringLiteral("Settings..."));
  QAction* checkable = menu.addAction(QStringLiteral("Always On Top"));
  checkable->setCheckable(true);
  QAction* orphan = menu.addAction(QStringLiteral("Nobody handles me"));
  QAction* system = menu.addAction(QStringLiteral("Close"));
  // Like the orphan, this item is never registered, but it carries data of its own. That keeps it
  // enabled after the update, while the orphan is disabled.
  system->setData(0xF060);
  menu.addSeparator();

  bool onTop = true;
  CCommandUpdater updater;
  updater.Register(handled);
  // The handler reads onTop by reference at update time, so a later change of the variable shows
  // up at the next update without registering again.
  updater.Register(checkable, [&onTop](CommandState& state) { state.checked = onTop; });
  updater.Update(menu.actions());
  EXPECT_TRUE(handled->isEnabled());
  EXPECT_TRUE(checkable->isChecked());
  EXPECT_FALSE(orphan->isEnabled());
  EXPECT_TRUE(system->isEnabled());

  onTop = false;
  // Registering an action a second time gives it a new handler; the plain registration above no
  // longer keeps it enabled.
  updater.Register(handled, [](CommandState& state) {
    state.enabled = false;
    state.text = QStringLiteral("Settings (busy)");
  });
  updater.Attach(&menu);
  // Attach ties the update to this signal, so emitting it refreshes the items without opening a
  // menu on screen.
  emit menu.aboutToShow();
  EXPECT_FALSE(checkable->isChecked());
  EXPECT_FALSE(handled->isEnabled());
  EXPECT_EQ(handled->text(), QStringLiteral("Settings (busy)"));
}

TEST(CXDialog, ToolTipsFromCommandStrings)
{
  // The tip is what follows the line break. Without a break there is no tip, and a tip of 100
  // characters is cut to 80.
  EXPECT_EQ(ToolTipFromCommandString(QStringLiteral("Removes the rows\nRemove selected items (Delete)")),
            QStringLiteral("Remove selected items (Delete)"));
  EXPECT_EQ(ToolTipFromCommandString(QStringLiteral("no tip")), QString());
  EXPECT_EQ(ToolTipFromCommandString(QStringLiteral("\n") + QString(100, QLatin1Char('x'))).size(), 80);
  CCXDialog dialog;
  QWidget control(&dialog);
  // AddTool takes the finished tip, so both lines are kept here instead of the first being split
  // off.
  dialog.AddTool(&control, QStringLiteral("Line one\nLine two"));
  EXPECT_EQ(control.toolTip(), QStringLiteral("Line one\nLine two"));
}
