#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

#include <functional>

class CCXListCtrl;
class QHBoxLayout;
class QPushButton;
class QWidget;

// What both pages share so that switching tabs changes the content, not the
// program: the bands, the list's look, the pictures and the button row.
namespace PageLook {

inline constexpr int kTopBandHeight = 51;
inline constexpr int kBottomBandHeight = 48;
inline constexpr int kMargin = 12;
inline constexpr QColor kBand(240, 240, 240);
inline constexpr QColor kTopLine(224, 224, 224);
inline constexpr QColor kBottomBand(232, 232, 232);
inline constexpr QColor kBottomLine(216, 216, 216);
inline constexpr QColor kListBackground(248, 248, 248);
inline constexpr QColor kListLine(224, 224, 224);

// A toolbar picture drawn at both common pixel ratios.
QIcon Icon(QPixmap (*draw)(qreal));
// No frame, the light background, the header's band and its line.
void StyleList(CCXListCtrl* list);
// Lays out the bottom band: `left` at the left, the run buttons then Close
// at the right, at the same sizes and places on both pages.
QHBoxLayout* LayOutButtonRow(QWidget* band, QWidget* left, const QList<QPushButton*>& runButtons, QPushButton* close);
// Calls `fit` whenever the list's visible width changes (a window made
// narrower, a page shown at another size), so its columns stay in view.
void FollowListWidth(CCXListCtrl* list, std::function<void()> fit);
// The toolbar's place in the top band.
QHBoxLayout* LayOutToolBand(QWidget* band, QWidget* toolbar);

}  // namespace PageLook
