#pragma once

#include <QColor>
#include <QPushButton>

class CImageList;

// A push button painted by the kit. Styles: 1 and 3 a standard push
// button, 2 a flat tool button (a panel only while hot, pressed or checked),
// 0 and 4 pictures from a skin image list. Content is an optional icon with
// the text, shifted by a pixel while pressed.
class CSkinButton final : public QPushButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CSkinButton)

 public:
  enum SkinMode { kSkinSingle = 0, kSkinHorizontal = 1, kSkinVertical = 2 };

  explicit CSkinButton(QWidget* parent = nullptr);
  explicit CSkinButton(const QString& text, QWidget* parent = nullptr);

  void SetStyle(int style);
  int Style() const { return m_style; }
  // The list is not owned.
  void SetSkin(const CImageList* skin, SkinMode mode);
  // Invalid colours mean the style's own.
  void SetColors(const QColor& text, const QColor& disabledText);
  void SetNoPressOffset(bool on)
  {
    m_noPressOffset = on;
    update();
  }
  void SetTextAlignment(Qt::Alignment alignment)
  {
    m_alignment = alignment;
    update();
  }

  // Skin state: 4 disabled, 3 pressed or checked, 1 hot, 2 focused, 0 normal.
  static int SkinState(bool enabled, bool pressed, bool checked, bool hot, bool focused);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintSkin(QPainter& painter, int state) const;
  void PaintContent(QPainter& painter) const;

  int m_style = 3;
  const CImageList* m_skin = nullptr;
  SkinMode m_skinMode = kSkinSingle;
  QColor m_text;
  QColor m_disabledText{128, 128, 128};
  bool m_noPressOffset = false;
  Qt::Alignment m_alignment = Qt::AlignHCenter;
};
