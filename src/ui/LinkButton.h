#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <optional>

// A hyperlink: blue text that turns red under the mouse, a hand cursor, and
// a click that opens its URL with the desktop's default application.
class CLinkButton final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CLinkButton)

 public:
  explicit CLinkButton(QWidget* parent = nullptr);

  // The caption defaults to the URL when none is given.
  void SetLink(const QString& url, const QString& toolTip = {}, const QString& caption = {});
  const QString& Link() const { return m_url; }
  void SetColors(const QColor& normal, const QColor& hover);
  void SetHoverFont(const QFont& font)
  {
    m_hoverFont = font;
    update();
  }
  void SetBackgroundColor(const QColor& color)
  {
    m_background = color;
    update();
  }
  void SetTransparent(bool on)
  {
    m_transparent = on;
    update();
  }
  void SetAlignment(Qt::Alignment alignment)
  {
    m_alignment = alignment;
    update();
  }
  void SetWordWrap(bool on)
  {
    m_wordWrap = on;
    updateGeometry();
  }
  bool IsHovered() const { return m_hovered; }

  // Narrows the control to its caption (plus 4 pixels); left and top stay.
  void FitToText();
  // Opens the URL; false when there is none.
  bool OpenLink() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString m_url;
  QColor m_normal{0, 0, 255};
  QColor m_hover{255, 0, 0};
  QColor m_background;
  std::optional<QFont> m_hoverFont;
  bool m_hovered = false;
  bool m_transparent = true;
  bool m_wordWrap = false;
  Qt::Alignment m_alignment = Qt::AlignLeft;
};
