/*
 * Keeps a page's format list, preset list and the encoder's abilities in step. A chosen format
 * goes through SelectFormatItem(), which refills the presets when the format changes and passes on
 * to SelectPresetItem(), where a preset's use count is taken. The lists do not follow the
 * catalogue by themselves; RefillFormats() rebuilds them. The encoder's abilities arrive later
 * from a pool thread and renew the marks on the presets shown.
 */
#include "FormatChoice.h"

#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaPreset.h"
#include "catalog/gui/FormatComboBox.h"
#include "engine/tools/MediaTools.h"
#include "ui/UiResources.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

CFormatChoice::CFormatChoice(CAppSettings& settings, CMediaFormatCatalog& catalog, QWidget* parent)
    : CTaskListPage(settings, catalog, parent), m_catalog(catalog)
{
  m_formatLabel = new QLabel(QStringLiteral("Convert to format:"), this);
  m_formatLabel->setObjectName(QStringLiteral("formatLabel"));
  auto* formats = new CFormatComboBox(this);
  formats->SetImageList(&CUiResources::Instance().FormatIcons());
  formats->SetRightColumnWidth(32);
  formats->SetRightTextColor(QColor(0xFF, 0, 0));
  m_formatCombo = formats;
  m_formatCombo->setObjectName(QStringLiteral("formatCombo"));
  m_formatCombo->setAccessibleName(m_formatLabel->text());
  m_formatCombo->setMaxVisibleItems(20);
  m_formatCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_formatCombo->setMinimumContentsLength(18);
  m_formatLabel->setBuddy(m_formatCombo);
  // Presets show their size in a right column.
  auto* presets = new CFormatComboBox(this);
  presets->SetRightColumnWidth(64);
  presets->SetRightTextColor(QColor(0xFF, 0, 0));
  m_presetCombo = presets;
  m_presetCombo->setObjectName(QStringLiteral("presetCombo"));
  m_presetCombo->setAccessibleName(QStringLiteral("Preset"));
  m_presetCombo->setMaxVisibleItems(20);
  m_presetCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_presetCombo->setMinimumContentsLength(18);
  m_advanced = new QPushButton(QStringLiteral("Advanced..."), this);
  m_advanced->setObjectName(QStringLiteral("advancedButton"));
  m_advanced->setAccessibleName(QStringLiteral("Advanced..."));
  AddTool(m_advanced, QStringLiteral("Video/audio format settings"));
  // openFormatSettings can only be set after construction, so the button starts disabled; each
  // later selection of a format decides anew through SetFormatControlsEnabled().
  m_advanced->setEnabled(false);

  RequestEncoderCapabilities();

  // activated comes only from the user, not from setCurrentIndex(), so the slots can set the index
  // without calling themselves again.
  connect(m_formatCombo, &QComboBox::activated, this, &CFormatChoice::SelectFormatItem);
  connect(m_presetCombo, &QComboBox::activated, this, &CFormatChoice::SelectPresetItem);
  connect(m_advanced, &QPushButton::clicked, this, &CFormatChoice::OnAdvanced);
}

CFormatChoice::~CFormatChoice()
{
  // Gives back the use taken in SelectPresetItem(); the preset must therefore still exist when the
  // page goes.
  if (m_preset && m_preset->useCount > 0)
    --m_preset->useCount;
}

QString CFormatChoice::ChosenFormatKey() const
{
  return m_format ? m_format->key : QString();
}

QString CFormatChoice::ChosenPresetName() const
{
  if (!m_preset)
    return {};
  // The custom preset is known by its address and reported as "Custom", whatever name its record
  // has.
  return m_format && m_preset == m_format->customPreset.get() ? QStringLiteral("Custom") : m_preset->record.name.str();
}

void CFormatChoice::InitFormatChoice(const QString& formatKey, const QString& presetName)
{
  m_formatItems = BuildFormatList(m_catalog);
  static_cast<CFormatComboBox*>(m_formatCombo)->SetItems(m_formatItems);
  // Given back before the pointer is dropped, as SelectPresetItem() would then no longer know
  // which preset to release.
  if (m_preset && m_preset->useCount > 0)
    --m_preset->useCount;
  m_preset = nullptr;
  // With no current format, SelectFormatItem() sees a change and fills the presets, and does not
  // remember a row for the old format.
  m_format = nullptr;
  m_formatItem = -1;
  const int item = InitialFormatItem(m_formatItems, formatKey);
  SelectFormatItem(item);
  if (m_format) {
    SelectPresetItem(PresetItemByName(*m_format, m_presetItems, presetName));
  }
}

void CFormatChoice::RefillFormats()
{
  const QString key = ChosenFormatKey();
  const QString preset = ChosenPresetName();
  // Remembered rows are positions in the old preset lists and could point at other presets after
  // the change.
  m_rememberedPreset.clear();
  InitFormatChoice(key, preset);
}

bool CFormatChoice::SelectFormat(const QString& formatKey, const QString& presetName)
{
  for (size_t i = 0; i < m_formatItems.size(); ++i) {
    const CMediaFormat* format = FormatOfItem(m_formatItems[i]);
    if (format && format->key.compare(formatKey, Qt::CaseInsensitive) == 0) {
      SelectFormatItem(static_cast<int>(i));
      // Replaces the remembered preset that SelectFormatItem() has just chosen with the one asked
      // for by name.
      if (m_format)
        SelectPresetItem(PresetItemByName(*m_format, m_presetItems, presetName));
      return true;
    }
  }
  return false;
}

void CFormatChoice::SelectFormatItem(int item)
{
  // A header leads to the next format below it; a negative result means that none follows.
  const int target = NextFormatItem(m_formatItems, item);
  if (m_format)
    m_rememberedPreset[m_format->key] = m_presetCombo->currentIndex();
  if (target < 0) {
    // Nothing to choose below a trailing header.
    if (m_preset && m_preset->useCount > 0)
      --m_preset->useCount;
    m_format = nullptr;
    m_preset = nullptr;
    m_presetItems.clear();
    m_presetCombo->clear();
    m_formatCombo->setCurrentIndex(item);
    m_presetCombo->setEnabled(false);
    m_advanced->setEnabled(false);
    return;
  }
  m_formatItem = target;
  m_formatCombo->setCurrentIndex(target);
  CMediaFormat* format = FormatOfItem(m_formatItems[target]);
  const bool changed = format != m_format;
  m_format = format;
  // Choosing the same format again keeps its presets and the selected one.
  if (changed || m_presetItems.empty()) {
    FillPresets();
    const int remembered = m_rememberedPreset.value(format->key, -1);
    SelectPresetItem(PresetItemOnFormatChange(*format, remembered, static_cast<int>(m_presetItems.size())));
  }
  // Passes the stored state on, so choosing a format does not enable the controls of a page that
  // has them switched off.
  SetFormatControlsEnabled(m_controlsEnabled);
}

void CFormatChoice::FillPresets()
{
  m_presetItems = m_format ? BuildPresetList(*m_format) : std::vector<PresetListItem>{};
  auto* combo = static_cast<CFormatComboBox*>(m_presetCombo);
  // Clearing and filling send no index changes. No preset is selected here: both callers go on to
  // SelectPresetItem().
  const QSignalBlocker blocker(combo);
  combo->clear();
  for (const PresetListItem& item : m_presetItems) {
    combo->AddItem(item.label, nullptr, false);
    if (!item.preset || !m_format)
      continue;
    const int row = combo->count() - 1;
    const QString missing = MissingForPreset(*m_format, *item.preset, m_tool);
    // The reason a preset cannot be written is kept on its row and also replaces the summary in
    // the tool tip; an empty text means no known obstacle.
    combo->setItemData(row, missing, CFormatComboBox::kUnavailableRole);
    combo->setItemData(row, missing.isEmpty() ? m_format->GetPresetSummary(*item.preset) : missing, Qt::ToolTipRole);
  }
}

void CFormatChoice::SelectPresetItem(int item)
{
  // A row out of range falls back to the first preset, or to -1 in an empty list: with 5 presets,
  // both -1 and 7 select row 0.
  if (item < 0 || item >= static_cast<int>(m_presetItems.size()))
    item = m_presetItems.empty() ? -1 : 0;
  CMediaPreset* preset = item >= 0 ? m_presetItems[item].preset : nullptr;
  // The count moves only when the preset differs, so choosing the same row twice still counts as
  // one use.
  if (preset != m_preset) {
    if (m_preset && m_preset->useCount > 0)
      --m_preset->useCount;
    if (preset)
      ++preset->useCount;
    m_preset = preset;
  }
  m_presetCombo->setCurrentIndex(item);
  if (m_preset && m_format) {
    const QString missing = ChosenPresetUnavailable();
    m_presetCombo->setToolTip(missing.isEmpty() ? m_format->GetPresetSummary(*m_preset) : missing);
  }
}

QString CFormatChoice::ChosenPresetUnavailable() const
{
  return m_format && m_preset ? MissingForPreset(*m_format, *m_preset, m_tool) : QString();
}

void CFormatChoice::SetEncoderCapabilities(const EncoderCapabilities& tool)
{
  m_tool = tool;
  if (!m_format)
    return;
  // Read first, because FillPresets() clears the box. Selecting the row again also renews the
  // box's own tool tip.
  const int item = m_presetCombo->currentIndex();
  FillPresets();
  SelectPresetItem(item);
}

void CFormatChoice::RequestEncoderCapabilities()
{
  const QString encoder = GetMediaTools().encoderPath;
  if (encoder.isEmpty())
    return;
  // Asking runs the tool twice: never on the user-interface thread.
  QPointer<CFormatChoice> page(this);
  QThreadPool::globalInstance()->start([page, encoder] {
    const EncoderCapabilities tool = QueryEncoderCapabilities(encoder);
    // Queued to the application's thread. The page is tested there, where widgets are destroyed,
    // so it cannot vanish between the test and the call.
    QMetaObject::invokeMethod(qApp, [page, tool] {
      if (page)
        page->SetEncoderCapabilities(tool);
    });
  });
}

void CFormatChoice::SetFormatControlsEnabled(bool on)
{
  m_controlsEnabled = on;
  m_formatCombo->setEnabled(on);
  m_presetCombo->setEnabled(on && m_format);
  m_advanced->setEnabled(on && m_format && static_cast<bool>(openFormatSettings));
}

void CFormatChoice::OnAdvanced()
{
  if (!m_format || !openFormatSettings)
    return;
  QString key = ChosenFormatKey();
  QString preset = ChosenPresetName();
  if (!openFormatSettings(m_catalog, key, preset, this))
    return;
  // The callback may have changed key and preset, which it gets by reference. The refill restores
  // the old choice first, so that choice stays if the new key is not listed.
  RefillFormats();
  SelectFormat(key, preset);
}
