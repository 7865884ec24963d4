/*
 * Runs a dialog in which the logic object holds the state and the widgets mirror it. A choice in
 * either box goes to the logic first, and the boxes and stream groups are then reloaded from it.
 * An edit in the groups changes the editor they share with the logic, which then looks again for
 * the matching preset. Accepting commits the settings before the dialog closes; a refusal keeps it
 * open with the focus on the field at fault.
 */
#include "FormatSettingsDlg.h"

#include "FormatComboBox.h"
#include "StreamGroupsWidget.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "ui/DialogButtons.h"
#include "ui/UiResources.h"

#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

CFormatSettingsDlg::CFormatSettingsDlg(CMediaFormatCatalog& catalog, const QString& formatKey,
                                       const QString& presetName, QWidget* parent, bool lockFormat, bool lockPreset)
    : CCXDialog(parent), m_catalog(catalog), m_logic(catalog)
{
  setObjectName(QStringLiteral("formatSettingsDialog"));
  setWindowTitle(QStringLiteral("Format Settings"));
  showMessage = [this](const QString& message) { QMessageBox::warning(this, windowTitle(), message); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);

  auto* top = new QFormLayout();
  top->setHorizontalSpacing(10);
  top->setVerticalSpacing(8);
  m_formatCombo = new CFormatComboBox(this);
  m_formatCombo->SetImageList(&CUiResources::Instance().FormatIcons());
  m_formatCombo->SetRightTextColor(QColor(0xFF, 0, 0));
  m_formatCombo->setObjectName(QStringLiteral("formatCombo"));
  m_formatCombo->setAccessibleName(QStringLiteral("Format"));
  m_formatCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_presetCombo = new QComboBox(this);
  m_presetCombo->setObjectName(QStringLiteral("presetCombo"));
  m_presetCombo->setAccessibleName(QStringLiteral("Preset"));
  m_presetCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_presetCombo->setMaxVisibleItems(20);
  top->addRow(QStringLiteral("Format:"), m_formatCombo);
  top->addRow(QStringLiteral("Preset:"), m_presetCombo);
  layout->addLayout(top);

  m_groups = new CStreamGroupsWidget(m_logic.Editor(), this);
  layout->addWidget(m_groups, 1);
  layout->addSpacing(2);
  layout->addWidget(MakeDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));

  // The groups were built on the editor without reading it, so Init only has to come before the
  // lists are filled and ShowPreset loads the values.
  m_logic.Init(formatKey, presetName);
  m_formatCombo->SetItems(m_logic.FormatItems());
  m_formatCombo->setCurrentIndex(m_logic.FormatPosition());
  m_formatCombo->setEnabled(!lockFormat && m_logic.Format());
  m_presetCombo->setEnabled(!lockPreset && m_logic.Format());
  FillPresets();
  ShowPreset();

  // activated reports the user's choices only, so the setCurrentIndex calls in these handlers do
  // not start them again.
  connect(m_formatCombo, &QComboBox::activated, this, [this](int position) {
    m_logic.SelectFormat(position);
    m_formatCombo->setCurrentIndex(m_logic.FormatPosition());
    FillPresets();
    ShowPreset();
  });
  connect(m_presetCombo, &QComboBox::activated, this, [this](int position) {
    m_logic.SelectPreset(position);
    ShowPreset();
  });
  connect(m_groups, &CStreamGroupsWidget::edited, this, [this] {
    // The groups already show the edit, so only the preset box has to follow.
    m_logic.Rematch();
    m_presetCombo->setCurrentIndex(m_logic.PresetPosition());
  });
  // The width is at least 640: a hint of 580 gives 640, one of 700 stays. The zero leaves the
  // height to the hint.
  setFixedSize(sizeHint().expandedTo(QSize(640, 0)));
}

void CFormatSettingsDlg::FillPresets()
{
  // Refilling moves the current index to the first preset, so ShowPreset must follow to set the
  // real one.
  const QSignalBlocker blocker(m_presetCombo);
  m_presetCombo->clear();
  m_presetCombo->addItems(m_logic.PresetItems());
}

void CFormatSettingsDlg::ShowPreset()
{
  m_presetCombo->setCurrentIndex(m_logic.PresetPosition());
  m_groups->Refresh();
}

QString CFormatSettingsDlg::FormatKey() const
{
  const CMediaFormat* format = m_logic.Format();
  return format ? format->key : QString();
}

QString CFormatSettingsDlg::PresetName() const
{
  return m_logic.PresetName();
}

void CFormatSettingsDlg::accept()
{
  PresetEditError error;
  if (!m_logic.Commit(&error)) {
    showMessage(error.message);
    m_groups->FocusEdit(error.list, error.part);
    return;
  }
  // Without a format nothing is saved and CatalogChanged stays false, yet the dialog still closes
  // as accepted.
  m_changed = m_logic.Format() != nullptr;
  if (m_changed)
    m_catalog.Save();
  CCXDialog::accept();
}
