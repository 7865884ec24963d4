/*
 * Edits the options of one task: cut times, picture changes, volume and, for web input, the
 * stream. BuildControls makes the widgets, SetValues fills them from what m_logic reads out of the
 * options, and Values collects them again. The task changes only in SaveData, which accept calls,
 * so cancelling leaves it as it was. The preview runs beside this: a new start time restarts a
 * timer, its timeout asks the grabber for a frame, and ShowFrame keeps the answer in m_frame, from
 * which picture changes are redrawn without another grab. The timer is created after the first
 * SetValues, so handlers that use it test it for null.
 */
#include "ConvertSettingsDlg.h"

#include "app/AddressList.h"
#include "app/FrameGrabber.h"
#include "app/TaskRowView.h"

#include "desktop/FramePreview.h"
#include "engine/task/ConvertTask.h"
#include "engine/web/WebPlaylist.h"
#include "media/WebAddress.h"
#include "services/TextFormat.h"
#include "ui/DialogButtons.h"
#include "ui/TimeEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Big enough to see what is in the picture, small enough to come quickly.
const QSize kPreviewBox(192, 108);
// Typing a time changes the text once per key; the frame is taken once typing pauses.
constexpr int kPreviewDelayMs = 350;

// A task that is starting counts as running, since its options may be read from then on.
bool IsRunning(const CConvertTask& task)
{
  const int state = task.state;
  return state == kStateStarting || state == kStateRunning;
}

// The buddy links the label to its field for keyboard use and accessibility. The text is read as
// Latin-1, so other characters would come out wrong.
QLabel* Label(const char* text, QWidget* buddy, QWidget* parent)
{
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Whether the dialog can edit is settled once, when it opens. A task may still start while it is
// open, so SaveData asks again before it writes.
CConvertSettingsDlg::CConvertSettingsDlg(CConvertTask& task, QWidget* parent)
    : CCXDialog(parent), m_task(task), m_logic(task.inputInfo), m_editable(!IsRunning(task))
{
  setObjectName(QStringLiteral("convertSettingsDialog"));
  // Named as the command that opens it.
  setWindowTitle(QStringLiteral("Conversion Settings"));
  BuildControls();

  AddTool(m_reset, QStringLiteral("Reset all options"));
  m_source->setText(task.IsWebInput() ? ShownAddress(task.inputPath) : QDir::toNativeSeparators(task.inputPath));
  // Shows a long path from its beginning rather than its end; the tooltip holds the whole of it.
  m_source->setCursorPosition(0);
  m_source->setToolTip(m_source->text());

  m_videoGroup->setEnabled(m_logic.HasVideo());
  m_audioGroup->setEnabled(m_logic.HasAudio());
  // Has to come after BuildControls and before the timer exists: the signals it sets off then find
  // m_previewDelay null, and filling in the values starts no preview.
  SetValues(m_logic.Open(task.options));
  // A running task can be looked at but not changed, so the groups, Reset and OK are disabled and
  // Cancel remains.
  if (!m_editable) {
    for (QWidget* group : {static_cast<QWidget*>(m_cutGroup), static_cast<QWidget*>(m_videoGroup),
                           static_cast<QWidget*>(m_audioGroup), static_cast<QWidget*>(m_reset)})
      group->setEnabled(false);
    m_ok->setEnabled(false);
    m_ok->setToolTip(QStringLiteral("The task is being converted"));
  }

  if (m_streamGroup && !m_editable)
    m_streamGroup->setEnabled(false);

  m_grabber = new CFrameGrabber(this);
  m_previewDelay = new QTimer(this);
  // Single shot, so each start() begins the wait anew. With keys typed at 0, 200 and 400 ms the
  // frame is requested once, at about 750 ms.
  m_previewDelay->setSingleShot(true);
  m_previewDelay->setInterval(kPreviewDelayMs);
  connect(m_previewDelay, &QTimer::timeout, this, &CConvertSettingsDlg::RequestFrame);
  connect(m_grabber, &CFrameGrabber::frameReady, this, &CConvertSettingsDlg::ShowFrame);
  // The picture tool reads without the network's safeguards: an address shows none.
  if (task.IsWebInput())
    m_preview->SetText(QStringLiteral("No preview of a web address"));
  else if (m_logic.HasVideo())
    RequestFrame();
  else
    m_preview->SetText(QStringLiteral("No video"));

  // About as wide as the source path of a playlist in a video folder needs.
  setFixedSize(sizeHint().expandedTo(QSize(600, 0)));
}

CConvertSettingsDlg::~CConvertSettingsDlg() = default;

void CConvertSettingsDlg::BuildControls()
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->setSpacing(10);

  m_source = new QLineEdit(this);
  m_source->setObjectName(QStringLiteral("sourcePath"));
  m_source->setReadOnly(true);
  m_source->setAccessibleName(QStringLiteral("Source file"));
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(Label("Source file:", m_source, this));
  sourceRow->addWidget(m_source, 1);
  layout->addLayout(sourceRow);

  // Cut: the check on the group's edge enables everything inside it.
  m_cutGroup = new QGroupBox(QStringLiteral("Cut"), this);
  m_cutGroup->setObjectName(QStringLiteral("cutGroup"));
  m_cutGroup->setCheckable(true);
  m_start = new CTimeEdit(m_cutGroup);
  m_start->setObjectName(QStringLiteral("startTime"));
  m_start->setAccessibleName(QStringLiteral("Start time"));
  m_end = new CTimeEdit(m_cutGroup);
  m_end->setObjectName(QStringLiteral("endTime"));
  m_end->setAccessibleName(QStringLiteral("End time"));
  // Measured in the font in use, so a larger font does not cut the time off.
  for (CTimeEdit* edit : {m_start, m_end})
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.0000")) + 16);
  m_length = new QLabel(m_cutGroup);
  m_length->setObjectName(QStringLiteral("cutLength"));
  m_length->setAccessibleName(QStringLiteral("Length"));
  // Uses the width that the loop above has just fixed, so it has to stay below it.
  m_length->setMinimumWidth(m_start->width());
  m_length->setIndent(4);  // in line with the text of the edits above
  m_preview = new CFramePreview(kPreviewBox, m_cutGroup);
  m_preview->setObjectName(QStringLiteral("framePreview"));
  m_preview->setAccessibleName(QStringLiteral("Frame where the conversion begins"));
  auto* cutGrid = new QGridLayout(m_cutGroup);
  cutGrid->setHorizontalSpacing(10);
  cutGrid->setVerticalSpacing(6);
  cutGrid->addWidget(Label("Start time:", m_start, m_cutGroup), 0, 0);
  cutGrid->addWidget(m_start, 0, 1);
  cutGrid->addWidget(Label("End time:", m_end, m_cutGroup), 1, 0);
  cutGrid->addWidget(m_end, 1, 1);
  cutGrid->addWidget(Label("Length:", m_length, m_cutGroup), 2, 0);
  cutGrid->addWidget(m_length, 2, 1);
  cutGrid->addWidget(m_preview, 3, 0, 1, 3, Qt::AlignHCenter | Qt::AlignBottom);
  // The spare width goes to the third column and the spare height to the preview's row, which
  // keeps the labels and fields close together at the top.
  cutGrid->setColumnStretch(2, 1);
  cutGrid->setRowStretch(3, 1);

  m_videoGroup = new QGroupBox(QStringLiteral("Video"), this);
  m_videoGroup->setObjectName(QStringLiteral("videoGroup"));
  m_rotate = new QCheckBox(QStringLiteral("Rotate:"), m_videoGroup);
  m_rotate->setObjectName(QStringLiteral("rotateCheck"));
  m_rotation = new QComboBox(m_videoGroup);
  m_rotation->setObjectName(QStringLiteral("rotationCombo"));
  m_rotation->setAccessibleName(QStringLiteral("Rotation"));
  // The index in this list is what is stored as rotationIndex, so its order has to match what
  // CConvertSettingsLogic expects.
  m_rotation->addItems(CConvertSettingsLogic::RotationItems());
  m_flipVertical = new QCheckBox(QStringLiteral("Flip vertically"), m_videoGroup);
  m_flipVertical->setObjectName(QStringLiteral("flipVertical"));
  m_flipHorizontal = new QCheckBox(QStringLiteral("Flip horizontally"), m_videoGroup);
  m_flipHorizontal->setObjectName(QStringLiteral("flipHorizontal"));
  m_grayscale = new QCheckBox(QStringLiteral("Grayscale"), m_videoGroup);
  m_grayscale->setObjectName(QStringLiteral("grayscale"));
  m_negate = new QCheckBox(QStringLiteral("Negate"), m_videoGroup);
  m_negate->setObjectName(QStringLiteral("negate"));
  auto* video = new QVBoxLayout(m_videoGroup);
  video->setSpacing(6);
  auto* rotateRow = new QHBoxLayout;
  rotateRow->addWidget(m_rotate);
  rotateRow->addWidget(m_rotation);
  rotateRow->addStretch(1);
  video->addLayout(rotateRow);
  for (QCheckBox* box : {m_flipVertical, m_flipHorizontal, m_grayscale, m_negate})
    video->addWidget(box);

  m_audioGroup = new QGroupBox(QStringLiteral("Audio"), this);
  m_audioGroup->setObjectName(QStringLiteral("audioGroup"));
  m_changeVolume = new QCheckBox(QStringLiteral("Change volume:"), m_audioGroup);
  m_changeVolume->setObjectName(QStringLiteral("changeVolume"));
  m_volumeText = new QLabel(m_audioGroup);
  m_volumeText->setObjectName(QStringLiteral("volumeText"));
  m_volumeText->setAccessibleName(QStringLiteral("Volume percent"));
  m_volumeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Leaves room for three digits, so the row does not shift while the slider moves.
  m_volumeText->setMinimumWidth(m_volumeText->fontMetrics().horizontalAdvance(QStringLiteral("300 %")) + 4);
  m_volume = new QSlider(Qt::Horizontal, m_audioGroup);
  m_volume->setObjectName(QStringLiteral("volumeSlider"));
  m_volume->setAccessibleName(QStringLiteral("Volume"));
  m_volume->setRange(0, CConvertSettingsLogic::kMaxVolumePercent);
  m_volume->setValue(100);
  m_volume->setPageStep(10);
  m_volume->setTickInterval(100);
  m_volume->setTickPosition(QSlider::TicksBelow);
  auto* audio = new QVBoxLayout(m_audioGroup);
  audio->setSpacing(6);
  auto* volumeRow = new QHBoxLayout;
  volumeRow->addWidget(m_changeVolume);
  volumeRow->addStretch(1);
  volumeRow->addWidget(m_volumeText);
  audio->addLayout(volumeRow);
  audio->addWidget(m_volume);

  auto* right = new QVBoxLayout;
  right->setSpacing(10);
  // Stays -1 when the playlist info names no current entry.
  int variantCurrent = -1;
  int audioCurrent = -1;
  const QStringList variants = VariantItems(m_task.inputInfo, variantCurrent);
  const QStringList renditions = AudioRenditionItems(m_task.inputInfo, audioCurrent);
  // The group appears only for web input with something to choose from, and each combo only when
  // its own list has more than one entry. m_streamGroup, m_variant and m_audioRendition can
  // therefore be null, and other methods have to test them.
  if (m_task.IsWebInput() && (variants.size() > 1 || renditions.size() > 1)) {
    m_streamGroup = new QGroupBox(QStringLiteral("Stream"), this);
    m_streamGroup->setObjectName(QStringLiteral("streamGroup"));
    auto* streamGrid = new QGridLayout(m_streamGroup);
    if (variants.size() > 1) {
      m_variant = new QComboBox(m_streamGroup);
      m_variant->setObjectName(QStringLiteral("variantCombo"));
      m_variant->setAccessibleName(QStringLiteral("Variant"));
      m_variant->addItems(variants);
      // Without a current entry (-1) the first one is shown, since max(0, -1) is 0.
      m_variant->setCurrentIndex(std::max(0, variantCurrent));
      // Remembers what the combo showed at the start. SaveData compares with this and not with the
      // task's choice, so OK without touching the combo changes nothing, even when entry 0 is
      // shown only for want of a current one.
      m_variantShown = m_variant->currentIndex();
      streamGrid->addWidget(Label("Variant:", m_variant, m_streamGroup), 0, 0);
      streamGrid->addWidget(m_variant, 0, 1);
    }
    if (renditions.size() > 1) {
      m_audioRendition = new QComboBox(m_streamGroup);
      m_audioRendition->setObjectName(QStringLiteral("audioRenditionCombo"));
      m_audioRendition->setAccessibleName(QStringLiteral("Audio rendition"));
      m_audioRendition->addItems(renditions);
      m_audioRendition->setCurrentIndex(std::max(0, audioCurrent));
      m_audioShown = m_audioRendition->currentIndex();
      streamGrid->addWidget(Label("Audio:", m_audioRendition, m_streamGroup), 1, 0);
      streamGrid->addWidget(m_audioRendition, 1, 1);
    }
    right->addWidget(m_streamGroup);
  }
  right->addWidget(m_videoGroup);
  right->addWidget(m_audioGroup);
  right->addStretch(1);
  auto* groups = new QHBoxLayout;
  groups->setSpacing(12);
  groups->addWidget(m_cutGroup, 1);
  groups->addLayout(right);
  layout->addLayout(groups, 1);

  m_reset = new QPushButton(QStringLiteral("Reset"), this);
  m_reset->setObjectName(QStringLiteral("resetButton"));
  // Buttons in a QDialog are auto-default, so Enter would press Reset when it has the focus. This
  // keeps Enter for OK.
  m_reset->setAutoDefault(false);
  m_reset->setMinimumWidth(84);
  QDialogButtonBox* buttons = MakeDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setDefault(true);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(m_reset);
  buttonRow->addStretch(1);
  buttonRow->addWidget(buttons);
  layout->addLayout(buttonRow);

  // clicked() comes from the user only, not from setChecked(), which is why SetValues calls these
  // three handlers itself.
  connect(m_cutGroup, &QGroupBox::clicked, this, &CConvertSettingsDlg::OnCutClicked);
  connect(m_rotate, &QCheckBox::clicked, this, &CConvertSettingsDlg::OnRotateClicked);
  connect(m_changeVolume, &QCheckBox::clicked, this, &CConvertSettingsDlg::OnVolumeClicked);
  connect(m_reset, &QPushButton::clicked, this, &CConvertSettingsDlg::OnReset);
  // textChanged also comes when SetValues fills the fields, so the length needs no separate update
  // there.
  connect(m_start, &QLineEdit::textChanged, this, &CConvertSettingsDlg::OnTimeChanged);
  connect(m_end, &QLineEdit::textChanged, this, &CConvertSettingsDlg::OnTimeChanged);
  connect(m_volume, &QSlider::valueChanged, this,
          [this](int value) { m_volumeText->setText(CConvertSettingsLogic::VolumeText(value)); });
  connect(m_rotation, &QComboBox::currentIndexChanged, this, &CConvertSettingsDlg::OnPictureEditChanged);
  // toggled() comes for changes made in code as well, so a reset redraws the picture just as a
  // click does.
  for (QCheckBox* box : {m_rotate, m_flipVertical, m_flipHorizontal, m_grayscale, m_negate})
    connect(box, &QCheckBox::toggled, this, &CConvertSettingsDlg::OnPictureEditChanged);
}

// Reads every control, including those that are greyed out: the rotation index, for example, is
// filled in even when `rotate` is false, and the flag beside it tells whether it counts.
ConvertSettingsValues CConvertSettingsDlg::Values() const
{
  ConvertSettingsValues values;
  values.cut = m_cutGroup->isChecked();
  values.start = m_start->Value();
  values.end = m_end->Value();
  values.rotate = m_rotate->isChecked();
  values.rotationIndex = m_rotation->currentIndex();
  values.flipVertical = m_flipVertical->isChecked();
  values.flipHorizontal = m_flipHorizontal->isChecked();
  values.grayscale = m_grayscale->isChecked();
  values.negate = m_negate->isChecked();
  values.changeVolume = m_changeVolume->isChecked();
  values.volume = m_volume->value();
  return values;
}

// Used for opening and for Reset. The controls send their signals one after another, so the
// picture may be redrawn with some values still old; the last control that changes brings the
// final state.
void CConvertSettingsDlg::SetValues(const ConvertSettingsValues& values)
{
  m_cutGroup->setChecked(values.cut);
  m_start->SetValue(values.start);
  m_end->SetValue(values.end);
  m_rotate->setChecked(values.rotate);
  m_rotation->setCurrentIndex(values.rotationIndex);
  m_flipVertical->setChecked(values.flipVertical);
  m_flipHorizontal->setChecked(values.flipHorizontal);
  m_grayscale->setChecked(values.grayscale);
  m_negate->setChecked(values.negate);
  m_changeVolume->setChecked(values.changeVolume);
  m_volume->setValue(values.volume);
  // Set by hand because the slider signals only a real change: it starts at 100, so a stored
  // volume of 100 would leave the label empty.
  m_volumeText->setText(CConvertSettingsLogic::VolumeText(values.volume));
  OnCutClicked();
  OnRotateClicked();
  OnVolumeClicked();
}

void CConvertSettingsDlg::OnCutClicked()
{
  // The group enables its own controls; the frame follows where the conversion begins.
  if (m_previewDelay)
    m_previewDelay->start();
}

void CConvertSettingsDlg::OnRotateClicked()
{
  m_rotation->setEnabled(m_rotate->isChecked());
}

void CConvertSettingsDlg::OnVolumeClicked()
{
  // Without an audio stream the controls stay off even when the stored options have the volume
  // change switched on.
  const bool on = m_logic.HasAudio() && m_changeVolume->isChecked();
  m_volumeText->setEnabled(on);
  m_volume->setEnabled(on);
}

void CConvertSettingsDlg::OnReset()
{
  // Changes the controls only. The task keeps its options until OK, so Cancel also takes back a
  // reset.
  SetValues(m_logic.ResetValues());
  m_volumeText->setText(QStringLiteral("100%"));
}

void CConvertSettingsDlg::OnTimeChanged()
{
  // The length depends on both times, so it is updated whichever of the two changed.
  m_length->setText(CConvertSettingsLogic::LengthText(m_start->Value(), m_end->Value()));
  // The preview shows where the conversion begins, so an edit of the end time needs no new frame.
  // sender() is set only in a call made through a signal; calling this method directly would never
  // start the timer.
  if (sender() == m_start && m_previewDelay)
    m_previewDelay->start();
}

void CConvertSettingsDlg::OnPictureEditChanged()
{
  // Until a first frame has arrived there is nothing to redraw; ShowFrame applies the current
  // values when it comes.
  if (!m_frame.isNull())
    m_preview->SetImage(m_logic.EditedPicture(m_frame, Values()));
}

// Asks for the frame at the time that the present values lead to. It is reached from the
// constructor and from the timer, and does nothing without video or an input path.
void CConvertSettingsDlg::RequestFrame()
{
  if (!m_logic.HasVideo() || m_task.inputPath.isEmpty())
    return;
  const qint64 at = CConvertSettingsLogic::PreviewTime(Values());
  // Skips a frame that is already on its way, or already here with none pending (-1). If the frame
  // at 5000 ms is shown, 8000 is pending and the time goes back to 5000, it is requested again;
  // otherwise the late answer for 8000 would be left standing.
  if (at == m_requestedAt || (m_requestedAt < 0 && at == m_frameAt && !m_frame.isNull()))
    return;
  // Set before the request, so that an answer arriving within the call can reset it to -1 in
  // ShowFrame and is not overwritten afterwards.
  m_requestedAt = at;
  m_grabber->Request(m_task.inputPath, at, kPreviewBox);
}

void CConvertSettingsDlg::ShowFrame(qint64 atMs, const QImage& image)
{
  // Marks the request as answered, also when no picture came, so that RequestFrame is free to ask
  // again for the same time.
  m_requestedAt = -1;
  m_frameAt = atMs;
  // Shown at the video's own shape: its pixels need not be square.
  m_frame = AtDisplayAspect(image, DisplayAspect(m_task.inputInfo.SelectedVideo()));
  if (image.isNull())
    m_preview->SetText(QStringLiteral("No picture at %1").arg(FormatTimecode(atMs, kTimeWithMs | kTimeWithHours)));
  else
    m_preview->SetImage(m_logic.EditedPicture(image, Values()));
}

// Writes the controls into the task, first the options and then the stream choice. When the stream
// has changed, the kProbedInput bit is cleared so that the input is probed again, except for a
// variant that ShowStatedVariant can fill in from the playlist.
void CConvertSettingsDlg::SaveData()
{
  // A run reads the options on its worker: a task that started meanwhile keeps them.
  if (!m_editable || IsRunning(m_task))
    return;
  m_logic.Apply(Values(), m_task.options);
  // Another variant has other streams: the run reads the playlist and probes it again.
  bool streamChanged = false;
  if (m_variant && m_variant->currentIndex() != m_variantShown) {
    m_task.variantChoice = m_variant->currentIndex();
    // The rendition index belonged to the old variant's list, so it is dropped, together with any
    // change made to the audio combo. Going from variant 0 to 2 and from rendition 0 to 1 gives
    // variantChoice 2 and audioChoice -1.
    m_task.audioChoice = -1;
    streamChanged = true;
  } else if (m_audioRendition && m_audioRendition->currentIndex() != m_audioShown) {
    m_task.audioChoice = m_audioRendition->currentIndex();
    // audioChoice is 0 or more here, so the condition below never gets to ShowStatedVariant and
    // the input is always probed again.
    streamChanged = true;
  }
  // A variant the master playlist describes in full is shown as described; another is probed again.
  if (streamChanged && !(m_task.audioChoice < 0 && m_task.variantChoice >= 0 &&
                         ShowStatedVariant(m_task.inputInfo, m_task.variantChoice)))
    m_task.probeFlags &= ~kProbedInput;
}

void CConvertSettingsDlg::accept()
{
  // Saves before the base class closes the dialog, so whoever waits for the result finds the task
  // already changed.
  SaveData();
  CCXDialog::accept();
}
