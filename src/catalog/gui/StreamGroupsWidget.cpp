/*
 * Shows the video and audio settings of a preset editor side by side and writes the user's changes
 * back to it. Each handler changes the editor first, refreshes the controls that the change can
 * affect, and emits edited last, so a listener finds the editor up to date. Refreshing goes the
 * other way, from the editor to the controls, and is kept from being taken for user input. The
 * constructor only builds the controls; Refresh has to be called to give them values.
 */
#include "StreamGroupsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {

using Stream = CPresetEditor::Stream;

constexpr int kNumberEditWidth = 48;
// Room for two number fields: 2 * 48 + 16 = 112. Of the 16, two gaps of 4 leave 8 for the "x"
// between them.
constexpr int kEditBoxWidth = 2 * kNumberEditWidth + 16;

const char* const kBitRateTip =
    "\n- Higher bitrate = higher quality & larger file\n- Lower bitrate = lower quality & smaller file";

// Stem of the object names in a list's row: "frameRate" gives "frameRateCombo" and
// "frameRateEdit". The width and height fields have names of their own.
QString ListName(PresetValueKind kind)
{
  switch (kind) {
    case PresetValueKind::Resolution:
      return QStringLiteral("resolution");
    case PresetValueKind::FrameRate:
      return QStringLiteral("frameRate");
    case PresetValueKind::VideoBitRate:
      return QStringLiteral("videoBitRate");
    case PresetValueKind::Channels:
      return QStringLiteral("channels");
    case PresetValueKind::SampleRate:
      return QStringLiteral("sampleRate");
    case PresetValueKind::AudioBitRate:
      return QStringLiteral("audioBitRate");
  }
  return {};
}

}  // namespace

// The editor is kept by reference and must stay alive while the controls are in use.
CStreamGroupsWidget::CStreamGroupsWidget(CPresetEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(CreateGroup(CPresetEditor::kVideo), 1);
  layout->addWidget(CreateGroup(CPresetEditor::kAudio), 1);
}

QGroupBox* CStreamGroupsWidget::CreateGroup(Stream stream)
{
  const bool video = stream == CPresetEditor::kVideo;
  // The stream serves as an array index here and in RefreshStream, where video has to be 0 and
  // audio 1.
  StreamControls& c = m_streams[stream];
  c.group = new QGroupBox(this);
  c.group->setObjectName(video ? QStringLiteral("videoGroup") : QStringLiteral("audioGroup"));
  c.group->setAccessibleName(video ? QStringLiteral("Video") : QStringLiteral("Audio"));
  auto* grid = new QGridLayout(c.group);
  grid->setContentsMargins(12, 8, 12, 10);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(7);
  grid->setColumnStretch(1, 1);

  c.check = new QCheckBox(video ? QStringLiteral("Video") : QStringLiteral("Audio"), c.group);
  c.check->setObjectName(video ? QStringLiteral("videoCheck") : QStringLiteral("audioCheck"));
  c.check->setAccessibleName(c.check->text());
  QFont bold = c.check->font();
  bold.setBold(true);
  c.check->setFont(bold);
  c.check->setToolTip(video ? QStringLiteral("Enable/disable video\n- Checked = the output file contains video "
                                             "stream\n- Unchecked = the output file doesn't contain video stream")
                            : QStringLiteral("Enable/disable audio\n- Checked = the output file contains audio "
                                             "stream\n- Unchecked = the output file doesn't contain audio stream"));
  grid->addWidget(c.check, 0, 0, 1, 3);
  // clicked is not emitted by setChecked, so a refresh does not come back here as a user's change.
  connect(c.check, &QCheckBox::clicked, this, [this, stream](bool on) {
    m_editor.SetOn(stream, on);
    // Both groups are reloaded, since switching one stream can change what the other allows.
    RefreshStream(CPresetEditor::kVideo);
    RefreshStream(CPresetEditor::kAudio);
    emit edited();
  });

  c.codecLabel = new QLabel(QStringLiteral("Codec:"), c.group);
  c.codec = new QComboBox(c.group);
  c.codec->setObjectName(video ? QStringLiteral("videoCodecCombo") : QStringLiteral("audioCodecCombo"));
  c.codec->setAccessibleName(video ? QStringLiteral("Video codec") : QStringLiteral("Audio codec"));
  c.codec->setToolTip(video ? QStringLiteral("Select video format/codec")
                            : QStringLiteral("Select audio format/codec"));
  c.codec->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c.codec->setMinimumContentsLength(8);
  c.codecLabel->setBuddy(c.codec);
  grid->addWidget(c.codecLabel, 1, 0);
  grid->addWidget(c.codec, 1, 1);
  connect(c.codec, &QComboBox::activated, this, [this, stream](int index) {
    m_editor.SetCodec(stream, index);
    // The value lists are read again together with the codec box, so they follow the codec just
    // chosen.
    RefreshStream(stream);
    emit edited();
  });

  if (video) {
    AddList(grid, 2, PresetValueKind::Resolution, QStringLiteral("Resolution:"),
            QStringLiteral("Set video resolution (width x height)"), {});
    AddList(grid, 3, PresetValueKind::FrameRate, QStringLiteral("Frame rate (fps):"),
            QStringLiteral("Set video frame rate (fps)"), QStringLiteral("Enter video frame rate here"));
    AddList(grid, 4, PresetValueKind::VideoBitRate, QStringLiteral("Bit rate (kbps):"),
            QStringLiteral("Set video bitrate (kbps)") + QLatin1String(kBitRateTip),
            QStringLiteral("Enter video bit rate here (bps)"));
  } else {
    AddList(grid, 2, PresetValueKind::Channels, QStringLiteral("Channels:"), QStringLiteral("Set audio channels"), {});
    AddList(grid, 3, PresetValueKind::SampleRate, QStringLiteral("Sample rate (Hz):"),
            QStringLiteral("Set audio sample rate (Hz)"), QStringLiteral("Enter audio sample rate here"));
    AddList(grid, 4, PresetValueKind::AudioBitRate, QStringLiteral("Bit rate (kbps):"),
            QStringLiteral("Set audio bitrate (kbps)") + QLatin1String(kBitRateTip),
            QStringLiteral("Enter audio bit rate here (bps)"));
  }

  c.sameQuality = new QCheckBox(QStringLiteral("Same quality as source"), c.group);
  c.sameQuality->setObjectName(video ? QStringLiteral("videoSameQuality") : QStringLiteral("audioSameQuality"));
  c.sameQuality->setAccessibleName(c.sameQuality->text());
  grid->addWidget(c.sameQuality, 5, 0, 1, 3);
  grid->setRowStretch(6, 1);
  // No refresh is needed, because the box already shows its new state and no other control here is
  // reloaded for it.
  connect(c.sameQuality, &QCheckBox::clicked, this, [this, stream](bool on) {
    m_editor.SetSameQuality(stream, on);
    emit edited();
  });
  return c.group;
}

// Builds one row: a label, a drop-down list and a space for typed values. Resolution gets two
// fields, Channels none and the other kinds one. A field that is not created must be null in
// edits, because the code below and RefreshList test for it.
void CStreamGroupsWidget::AddList(QGridLayout* grid, int row, PresetValueKind kind, const QString& label,
                                  const QString& tip, const QString& editTip)
{
  ListControls& l = m_lists[static_cast<int>(kind)];
  QWidget* group = grid->parentWidget();
  l.label = new QLabel(label, group);
  l.combo = new QComboBox(group);
  l.combo->setObjectName(ListName(kind) + QStringLiteral("Combo"));
  // Drops the colon for screen readers: "Resolution:" becomes "Resolution".
  l.combo->setAccessibleName(label.chopped(1));
  l.combo->setToolTip(tip);
  // Long values show in the open list; the closed box is allowed to shrink
  // so that both groups side by side fit a small screen.
  l.combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  l.combo->setMinimumContentsLength(8);
  l.combo->setMaxVisibleItems(16);
  l.label->setBuddy(l.combo);
  grid->addWidget(l.label, row, 0);
  grid->addWidget(l.combo, row, 1);

  l.editBox = new QWidget(group);
  l.editBox->setFixedWidth(kEditBoxWidth);
  auto* box = new QHBoxLayout(l.editBox);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  // The lambda captures by reference, which is fine as it is called only within this method. A
  // digits field also accepts empty text, so it can be cleared while typing. The validator belongs
  // to the field and is deleted with it.
  auto makeEdit = [&](const QString& name, const QString& accessible, const QString& tooltip, bool digits) {
    auto* edit = new QLineEdit(l.editBox);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    edit->setToolTip(tooltip);
    if (digits) {
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      edit->setMaxLength(10);
    } else {
      edit->setMaxLength(16);
    }
    return edit;
  };
  if (kind == PresetValueKind::Resolution) {
    l.edits[0] =
        makeEdit(QStringLiteral("widthEdit"), QStringLiteral("Width"), QStringLiteral("Enter video width here"), true);
    l.edits[1] = makeEdit(QStringLiteral("heightEdit"), QStringLiteral("Height"),
                          QStringLiteral("Enter video height here"), true);
    l.edits[0]->setFixedWidth(kNumberEditWidth);
    l.edits[1]->setFixedWidth(kNumberEditWidth);
    l.times = new QLabel(QStringLiteral("x"), l.editBox);
    l.times->setAlignment(Qt::AlignCenter);
    box->addWidget(l.edits[0]);
    box->addWidget(l.times);
    box->addWidget(l.edits[1]);
    box->addStretch(1);
  } else if (kind != PresetValueKind::Channels) {
    // A frame rate is not limited to digits, so "29.97" can be typed, up to 16 characters. The
    // other single values take at most 10 digits.
    l.edits[0] = makeEdit(ListName(kind) + QStringLiteral("Edit"), label.chopped(1), editTip,
                          kind != PresetValueKind::FrameRate);
    box->addWidget(l.edits[0]);
  }
  grid->addWidget(l.editBox, row, 2);
  // The space is kept while the fields are hidden, so the drop-down list does not change width
  // when a custom value is chosen or left.
  QSizePolicy keep = l.editBox->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  l.editBox->setSizePolicy(keep);

  connect(l.combo, &QComboBox::activated, this, [this, kind](int index) { OnValueChosen(kind, index); });
  for (int part = 0; part < 2; ++part) {
    if (QLineEdit* edit = l.edits[part]) {
      // textEdited reports typing but not setText, so filling a field from the editor does not
      // count as an edit. kind and part are captured by value because the handler outlives this
      // call.
      connect(edit, &QLineEdit::textEdited, this, [this, kind, part](const QString& text) {
        m_editor.List(kind).SetCustomText(text, part);
        emit edited();
      });
    }
  }
}

void CStreamGroupsWidget::OnValueChosen(PresetValueKind kind, int index)
{
  CPresetValueList& list = m_editor.List(kind);
  // The list is selected first, and the refresh then shows the fields before one is focused, since
  // a hidden field cannot take the focus. Choosing a custom value thus lets the user type at once.
  list.Select(index);
  RefreshList(kind);
  if (list.IsCustom())
    FocusEdit(kind, 0);
  emit edited();
}

// Any part other than 1 means the first field. The result is null for Channels, and for part 1 of
// a kind with a single field.
QLineEdit* CStreamGroupsWidget::CustomEdit(PresetValueKind kind, int part) const
{
  return m_lists[static_cast<int>(kind)].edits[part == 1 ? 1 : 0];
}

void CStreamGroupsWidget::FocusEdit(PresetValueKind kind, int part)
{
  // A kind without such a field is passed over, so callers can hand on the list and part of an
  // error unchecked.
  if (QLineEdit* edit = CustomEdit(kind, part)) {
    edit->setFocus();
    edit->selectAll();
  }
}

void CStreamGroupsWidget::Refresh()
{
  RefreshStream(CPresetEditor::kVideo);
  RefreshStream(CPresetEditor::kAudio);
}

// Loads one stream's group from the editor: its check box, codec list, quality box and three value
// lists.
void CStreamGroupsWidget::RefreshStream(Stream stream)
{
  StreamControls& c = m_streams[stream];
  const bool enabled = m_editor.ControlsEnabled(stream);
  c.group->setEnabled(m_editor.GroupEnabled(stream));
  {
    const QSignalBlocker blocker(c.check);
    c.check->setChecked(m_editor.IsOn(stream));
    c.check->setEnabled(m_editor.CheckEnabled(stream));
  }
  {
    // Emptying and refilling moves the current index before the right one is set; the blocker
    // hides these steps from listeners.
    const QSignalBlocker blocker(c.codec);
    c.codec->clear();
    c.codec->addItems(m_editor.CodecNames(stream));
    c.codec->setCurrentIndex(m_editor.CodecIndex(stream));
  }
  c.codecLabel->setEnabled(enabled);
  c.codec->setEnabled(enabled);
  c.sameQuality->setChecked(m_editor.SameQuality(stream));
  c.sameQuality->setEnabled(enabled);
  // Indexed by stream, and each row must name just the kinds that CreateGroup put into that group.
  const PresetValueKind kinds[2][3] = {
      {PresetValueKind::Resolution, PresetValueKind::FrameRate, PresetValueKind::VideoBitRate},
      {PresetValueKind::Channels, PresetValueKind::SampleRate, PresetValueKind::AudioBitRate}};
  for (PresetValueKind kind : kinds[stream]) {
    RefreshList(kind);
    ListControls& l = m_lists[static_cast<int>(kind)];
    l.label->setEnabled(enabled);
    l.combo->setEnabled(enabled);
    l.editBox->setEnabled(enabled);
  }
  // The other stream's box depends on this one.
  const Stream other = stream == CPresetEditor::kVideo ? CPresetEditor::kAudio : CPresetEditor::kVideo;
  // Only the check box is updated. Calling RefreshStream for the other stream would bring it back
  // to this one without end.
  m_streams[other].check->setEnabled(m_editor.CheckEnabled(other));
}

// Rebuilds the list's entries and selection, then its typed values, and last decides whether the
// fields are shown.
void CStreamGroupsWidget::RefreshList(PresetValueKind kind)
{
  const CPresetValueList& list = m_editor.List(kind);
  ListControls& l = m_lists[static_cast<int>(kind)];
  {
    const QSignalBlocker blocker(l.combo);
    l.combo->clear();
    for (int i = 0; i < list.Count(); ++i)
      l.combo->addItem(list.Text(i));
    l.combo->setCurrentIndex(list.Selected());
  }
  for (int part = 0; part < 2; ++part) {
    // setText moves the cursor to the end and drops the undo history, so a field that already has
    // the right text is left alone.
    if (QLineEdit* edit = l.edits[part]; edit && edit->text() != list.CustomText(part))
      edit->setText(list.CustomText(part));
  }
  // The fields show only while the custom entry is selected. Channels has no field, so its space
  // stays empty even then.
  l.editBox->setVisible(list.IsCustom() && l.edits[0]);
}
