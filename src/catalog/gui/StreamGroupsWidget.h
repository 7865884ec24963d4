#pragma once

#include "catalog/PresetEditor.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;

// The video and audio groups shared by the format settings and preset
// dialogs: a stream box, the codec, three value lists with their custom
// edits and "Same quality as source" per stream. It shows a CPresetEditor
// and passes every user change into it.
class CStreamGroupsWidget final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CStreamGroupsWidget)

 public:
  CStreamGroupsWidget(CPresetEditor& editor, QWidget* parent = nullptr);

  // Shows what the editor holds (after it loaded a preset).
  void Refresh();
  // Puts the focus into the custom edit of the list (part 1: the height).
  void FocusEdit(PresetValueKind kind, int part);

  QComboBox* ValueCombo(PresetValueKind kind) const { return m_lists[static_cast<int>(kind)].combo; }
  QLineEdit* CustomEdit(PresetValueKind kind, int part = 0) const;
  QCheckBox* StreamCheck(CPresetEditor::Stream stream) const { return m_streams[stream].check; }
  QComboBox* CodecCombo(CPresetEditor::Stream stream) const { return m_streams[stream].codec; }
  QCheckBox* SameQualityCheck(CPresetEditor::Stream stream) const { return m_streams[stream].sameQuality; }

 signals:
  // The user changed a codec, a list, a box or a custom edit.
  void edited();

 private:
  struct StreamControls {
    QGroupBox* group = nullptr;
    QCheckBox* check = nullptr;
    QLabel* codecLabel = nullptr;
    QComboBox* codec = nullptr;
    QCheckBox* sameQuality = nullptr;
  };
  struct ListControls {
    QLabel* label = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* edits[2] = {};
    QLabel* times = nullptr;
    QWidget* editBox = nullptr;
  };

  QGroupBox* CreateGroup(CPresetEditor::Stream stream);
  void AddList(QGridLayout* grid, int row, PresetValueKind kind, const QString& label, const QString& tip,
               const QString& editTip);
  void RefreshStream(CPresetEditor::Stream stream);
  void RefreshList(PresetValueKind kind);
  void OnValueChosen(PresetValueKind kind, int index);

  CPresetEditor& m_editor;
  StreamControls m_streams[2];
  ListControls m_lists[6];
};
