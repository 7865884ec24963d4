#include "app/MainWindowLayout.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(MainWindowLayout, BandTabsToolbarAndPages)
{
  MainLayout layout = ComputeMainLayout(QSize(1000, 600), 300, QSize(34, 24));
  EXPECT_EQ(layout.band, QRect(0, 0, 1000, 30));
  EXPECT_EQ(layout.tabs, QRect(4, 0, 308, 30));
  EXPECT_EQ(layout.toolbar, QRect(966, 3, 34, 24));
  EXPECT_EQ(layout.pages, QRect(0, 30, 1000, 570));

  // Small windows clip the pages instead of squeezing them; the toolbar stays right of the tabs.
  layout = ComputeMainLayout(QSize(500, 300), 300, QSize(34, 24));
  EXPECT_EQ(layout.pages, QRect(0, 30, 639, 359));
  EXPECT_EQ(layout.toolbar.left(), 466);
  EXPECT_EQ(ComputeMainLayout(QSize(320, 300), 300, QSize(34, 24)).toolbar.left(), 312);
  EXPECT_EQ(ComputeMainLayout(QSize(640, 390), 300, QSize(34, 24)).pages, QRect(0, 30, 640, 360));

  EXPECT_EQ(InitialMainWindowRect(MainWindowPlacement{}, QRect(0, 0, 1920, 1080)), QRect(480, 270, 960, 540));
}

TEST(MainWindowLayout, PlacementToStore)
{
  const MainWindowPlacement before{10, 20, 700, 400};
  // Minimised: what was stored before stays.
  EXPECT_EQ(PlacementToStore(before, true, false, QRect(0, 0, 5, 5)), before);
  // Maximised: nothing stored, so the next start opens at the default size.
  EXPECT_FALSE(PlacementToStore(before, false, true, QRect(0, 0, 5, 5)).IsStored());
  EXPECT_EQ(PlacementToStore(before, false, false, QRect(1, 2, 0, 5)), before);
  EXPECT_EQ(PlacementToStore(before, false, false, QRect(1, 2, 3, 4)), (MainWindowPlacement{1, 2, 3, 4}));
}

// A placement stored on a larger screen or at another scale comes back whole on this one.
TEST(MainWindowLayout, StoredPlacementFitsTheScreen)
{
  const QRect area(0, 0, 800, 470);
  const struct {
    QRect stored;
    QRect fitted;
  } cases[] = {
      {QRect(40, 50, 600, 400), QRect(40, 50, 600, 400)},       // fits: stays
      {QRect(500, 300, 600, 400), QRect(200, 70, 600, 400)},    // past the corner: moved back
      {QRect(-300, -20, 600, 400), QRect(0, 0, 600, 400)},      // past the top left: moved in
      {QRect(100, 80, 1920, 1080), QRect(0, 0, 800, 470)},      // larger than the screen: moved, then shrunk
      {QRect(5000, 5000, 700, 450), QRect(100, 20, 700, 450)},  // on a screen that is gone
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitRectIntoArea(c.stored, area), c.fitted) << c.stored.x() << "," << c.stored.y();
  // Never below the window's minimum, even on a smaller screen.
  EXPECT_EQ(FitRectIntoArea(QRect(0, 0, 1000, 1000), area, QSize(900, 300)).size(), QSize(900, 470));
  EXPECT_EQ(FitRectIntoArea(QRect(10, 10, 200, 100), QRect()), QRect(10, 10, 200, 100));
}
