#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QList>

// Fonts, cursors, colours and pictures shared by the kit's widgets. One per
// process; the fonts are made by the main window from its own font.
class CUiResources final {
 public:
  static CUiResources& Instance();

  // Loads the program's pictures; -1 when they are missing from the build.
  int Create();
  void CreateFonts(const QFont& baseFont);

  const QFont& NormalFont() const { return m_normal; }
  const QFont& UnderlineFont() const { return m_underline; }
  const QFont& BoldFont() const { return m_bold; }
  // Bold at one and a half times the height.
  const QFont& BigBoldFont() const { return m_bigBold; }

  static QCursor HandCursor() { return QCursor(Qt::PointingHandCursor); }
  static QCursor MoveCursor() { return QCursor(Qt::DragMoveCursor); }
  static QCursor NoDropCursor() { return QCursor(Qt::ForbiddenCursor); }
  static QColor BackgroundColor() { return QColor(240, 240, 240); }
  // The pages' toolbars: flat buttons that frame on hover and on focus.
  static QString ToolBarStyle();

  const QIcon& AppIcon() const { return m_appIcon; }
  // The format lists' pictures, 16 x 16: 0 video, 1 audio, 2 device.
  const QList<QIcon>& FormatIcons();

 private:
  CUiResources() = default;

  QFont m_normal;
  QFont m_underline;
  QFont m_bold;
  QFont m_bigBold;
  QIcon m_appIcon;
  QList<QIcon> m_formatIcons;
};
