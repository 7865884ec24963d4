#pragma once

#include "app/ConvertSettingsLogic.h"
#include "ui/CXDialog.h"

#include <QImage>

class CConvertTask;
class CFrameGrabber;
class CFramePreview;
class CTimeEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

// The Conversion dialog: cut range, rotation, flips, grayscale, negative and
// volume of one task, with a frame of the source where the conversion begins.
// OK writes those options into the task; Cancel changes nothing. A task
// that is running is shown but cannot be changed.
class CConvertSettingsDlg final : public CCXDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CConvertSettingsDlg)

 public:
  CConvertSettingsDlg(CConvertTask& task, QWidget* parent = nullptr);
  ~CConvertSettingsDlg() override;

  // What the controls hold.
  ConvertSettingsValues Values() const;
  void SetValues(const ConvertSettingsValues& values);
  const CConvertSettingsLogic& Logic() const { return m_logic; }
  bool IsEditable() const { return m_editable; }
  // Null unless the input is a web address whose playlist offers a choice.
  QComboBox* VariantCombo() const { return m_variant; }
  QComboBox* AudioRenditionCombo() const { return m_audioRendition; }

  void SaveData() override;

 public slots:
  void accept() override;

 private:
  void BuildControls();
  void OnCutClicked();
  void OnRotateClicked();
  void OnVolumeClicked();
  void OnReset();
  void OnTimeChanged();
  void OnPictureEditChanged();
  void RequestFrame();
  void ShowFrame(qint64 atMs, const QImage& image);

  CConvertTask& m_task;
  CConvertSettingsLogic m_logic;
  bool m_editable;

  QLineEdit* m_source = nullptr;
  QGroupBox* m_cutGroup = nullptr;
  CTimeEdit* m_start = nullptr;
  CTimeEdit* m_end = nullptr;
  QLabel* m_length = nullptr;
  QGroupBox* m_videoGroup = nullptr;
  QCheckBox* m_rotate = nullptr;
  QComboBox* m_rotation = nullptr;
  QCheckBox* m_flipVertical = nullptr;
  QCheckBox* m_flipHorizontal = nullptr;
  QCheckBox* m_grayscale = nullptr;
  QCheckBox* m_negate = nullptr;
  QGroupBox* m_audioGroup = nullptr;
  QCheckBox* m_changeVolume = nullptr;
  QLabel* m_volumeText = nullptr;
  QSlider* m_volume = nullptr;
  QPushButton* m_reset = nullptr;
  QPushButton* m_ok = nullptr;
  // The variant and audio rendition of a web input's master playlist.
  QGroupBox* m_streamGroup = nullptr;
  QComboBox* m_variant = nullptr;
  QComboBox* m_audioRendition = nullptr;
  int m_variantShown = -1;
  int m_audioShown = -1;

  CFramePreview* m_preview = nullptr;
  CFrameGrabber* m_grabber = nullptr;
  QTimer* m_previewDelay = nullptr;
  QImage m_frame;
  qint64 m_frameAt = -1;      // time of m_frame, -1 for none
  qint64 m_requestedAt = -1;  // time of the frame being taken, -1 for none
};
