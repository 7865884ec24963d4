#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

// A width-by-height editor that looks like one drop-down combo box: two
// number edits with an "x" between them cover the combo's text area, the
// drop-down offers preset sizes, and the combo's own text carries the
// combined value ("1280 x 720").
class CResolutionEdit final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CResolutionEdit)

 public:
  static constexpr int kSeparatorWidth = 12;

  explicit CResolutionEdit(QWidget* parent = nullptr);

  // 0 shows "Auto".
  void SetResolution(int width, int height);
  int ResolutionWidth() const;
  int ResolutionHeight() const;
  // The combined value as the combo box holds it.
  QString Text() const;
  void SetPresets(const QStringList& items);

  QComboBox* Combo() const { return m_combo; }
  QLineEdit* WidthEdit() const { return m_width; }
  QLineEdit* HeightEdit() const { return m_height; }

  // Reads "W x H" (either number may be missing or "Auto", read as 0). False when nothing was read.
  static bool ParseResolution(const QString& text, int& width, int& height);
  // The three parts inside the combo's text area: width edit, separator, height edit.
  static void SplitArea(const QRect& area, QRect& width, QRect& separator, QRect& height);

 signals:
  // The user typed a number; the host reads as an edited combo box.
  void editTextChanged(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayoutParts();
  void OnPresetChosen(int index);
  void OnNumberEdited();
  static QString NumberText(int value);

  QComboBox* m_combo;
  QLineEdit* m_width;
  QLabel* m_separator;
  QLineEdit* m_height;
  bool m_notify = true;
};
