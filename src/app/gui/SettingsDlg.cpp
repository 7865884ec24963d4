/*
 * Builds the settings controls, fills them from the settings store and writes them back when the
 * dialog is accepted. The constructor creates the widgets first and loads the values last, because
 * the loading relies on the radio ids and combo items made before. SaveData does the reverse,
 * reading each control into its setting. The overwrite choice passes through two static functions
 * that translate between stored values and radio ids. Those ids are positions in the choices
 * table, so the table and both functions must keep the same order.
 */
#include "SettingsDlg.h"

#include "engine/output/OverwritePolicy.h"
#include "settings/AppSettings.h"
#include "ui/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

// The settings are held by reference and must outlive the dialog.
CSettingsDlg::CSettingsDlg(CAppSettings& settings, QWidget* parent)
    : CCXDialog(parent), m_settings(settings), m_overwrite(new QButtonGroup(this))
{
  setObjectName(QStringLiteral("settingsDialog"));
  setWindowTitle(QStringLiteral("Settings"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(8);

  auto* existing = new QGroupBox(QStringLiteral("If destination file already exists:"), this);
  auto* radios = new QVBoxLayout(existing);
  radios->setSpacing(6);
  // The position in this table is the radio's id, which RadioForOverwrite and OverwriteForRadio
  // count on: a new or moved entry has to be matched in both.
  const struct {
    const char* name;
    const char* text;
  } choices[] = {
      {"overwritePrompt", "Prompt me"},
      {"overwriteNewName", "Always generate a new name automatically"},
      {"overwriteReplace", "Always overwrite existing file"},
      {"overwriteCancel", "Always cancel conversion"},
  };
  int id = 0;
  for (const auto& choice : choices) {
    auto* radio = new QRadioButton(QString::fromLatin1(choice.text), existing);
    radio->setObjectName(QString::fromLatin1(choice.name));
    // Ids are given explicitly from 0; left to itself, QButtonGroup hands out negative ones.
    m_overwrite->addButton(radio, id++);
    radios->addWidget(radio);
  }
  layout->addWidget(existing);
  layout->addSpacing(4);

  m_updateCheck = new QCheckBox(QStringLiteral("Check for updates automatically"), this);
  m_updateCheck->setObjectName(QStringLiteral("updateCheckAuto"));
  layout->addWidget(m_updateCheck);
  m_streamCopy = new QCheckBox(QStringLiteral("Copy streams without re-encoding when possible"), this);
  m_streamCopy->setObjectName(QStringLiteral("streamCopy"));
  AddTool(m_streamCopy, QStringLiteral("Keeps the source's video or audio as it is when the chosen format would\n"
                                       "produce the same codec and quality: much faster and without loss."));
  layout->addWidget(m_streamCopy);
  m_builtInCopy = new QCheckBox(QStringLiteral("Use the built-in stream copy"), this);
  m_builtInCopy->setObjectName(QStringLiteral("builtInCopy"));
  AddTool(m_builtInCopy, QStringLiteral("Copies streams with the program's own copy instead of starting the\n"
                                        "encoder: the same file, sooner. Turn it off to let the encoder copy."));
  layout->addWidget(m_builtInCopy);

  auto* simultaneousRow = new QHBoxLayout;
  auto* simultaneousLabel = new QLabel(QStringLiteral("Simultaneous conversions:"), this);
  simultaneousLabel->setObjectName(QStringLiteral("simultaneousConversionsLabel"));
  m_simultaneous = new QComboBox(this);
  m_simultaneous->setObjectName(QStringLiteral("simultaneousConversions"));
  m_simultaneous->setAccessibleName(simultaneousLabel->text());
  simultaneousLabel->setBuddy(m_simultaneous);
  // The item data, not the item's position, is what gets stored; 0 stands for Automatic.
  m_simultaneous->addItem(QStringLiteral("Automatic"), 0);
  const int stored = m_settings.SimultaneousConversions();
  // The list reaches at least 8 and takes in the stored number, so a setting above this computer's
  // core count can still be shown. With 4 cores and 12 stored it runs from 1 to 12.
  const int most = std::max({8, QThread::idealThreadCount(), stored});
  for (int count = 1; count <= most; ++count)
    m_simultaneous->addItem(QString::number(count), count);
  AddTool(m_simultaneous, QStringLiteral("Automatic: as many stream copies and audio conversions at once as the\n"
                                         "computer has cores; a conversion that encodes video runs alone,\n"
                                         "because the video encoder already uses every core."));
  simultaneousRow->addWidget(simultaneousLabel);
  simultaneousRow->addWidget(m_simultaneous);
  simultaneousRow->addStretch(1);
  layout->addLayout(simultaneousRow);
  layout->addSpacing(4);

  auto* dropLabel = new QLabel(QStringLiteral("Files to add from a dropped folder:"), this);
  dropLabel->setObjectName(QStringLiteral("defaultFileFilterLabel"));
  m_dropFilter = new QLineEdit(this);
  m_dropFilter->setObjectName(QStringLiteral("defaultFileFilter"));
  m_dropFilter->setAccessibleName(dropLabel->text());
  m_dropFilter->setPlaceholderText(CAppSettings::StandardFileFilter());
  dropLabel->setBuddy(m_dropFilter);
  // One arg call fills both places, since arg replaces every occurrence of the lowest-numbered
  // marker.
  AddTool(m_dropFilter, QStringLiteral("Patterns separated by \";\", such as %1\n"
                                       "Hold Ctrl while dropping to take sub-folders too. Empty: %1")
                            .arg(CAppSettings::StandardFileFilter()));
  layout->addWidget(dropLabel);
  layout->addWidget(m_dropFilter);
  layout->addStretch(1);

  layout->addSpacing(6);
  layout->addWidget(MakeDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));

  // button() gives null for an unknown id, so RadioForOverwrite has to return one of the ids
  // handed out above.
  m_overwrite->button(RadioForOverwrite(m_settings.Overwrite()))->setChecked(true);
  m_updateCheck->setChecked(m_settings.UpdateCheckAuto());
  m_streamCopy->setChecked(m_settings.StreamCopy());
  m_builtInCopy->setChecked(m_settings.BuiltInCopy());
  // findData gives -1 for a value without an item, such as a negative one; that falls back to
  // Automatic at index 0.
  m_simultaneous->setCurrentIndex(std::max(0, m_simultaneous->findData(stored)));
  m_dropFilter->setText(m_settings.DefaultFileFilter());
  // Measured after the controls are in place and filled. The width is at least 400 pixels, while
  // the 0 leaves the height to the layout.
  setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}

int CSettingsDlg::RadioForOverwrite(int overwrite)
{
  switch (overwrite) {
    case OVERWRITE_ALWAYS_NEW_NAME:
      return 1;
    case OVERWRITE_ALWAYS_REPLACE:
      return 2;
    case OVERWRITE_ALWAYS_CANCEL:
      return 3;
    default:
      // Covers the prompt value and unknown ones alike; accepting the dialog then stores an
      // unknown value as OVERWRITE_PROMPT.
      return 0;
  }
}

int CSettingsDlg::OverwriteForRadio(int radio)
{
  // Indexed by radio id, the inverse of RadioForOverwrite; the bound of 4 below is this array's
  // length.
  static const int values[] = {OVERWRITE_PROMPT, OVERWRITE_ALWAYS_NEW_NAME, OVERWRITE_ALWAYS_REPLACE,
                               OVERWRITE_ALWAYS_CANCEL};
  return radio >= 0 && radio < 4 ? values[radio] : OVERWRITE_PROMPT;
}

int CSettingsDlg::SelectedRadio() const
{
  // checkedId is -1 while no radio is checked, which counts as the prompt.
  return qMax(0, m_overwrite->checkedId());
}

void CSettingsDlg::SaveData()
{
  m_settings.SetOverwrite(OverwriteForRadio(SelectedRadio()));
  m_settings.SetUpdateCheckAuto(m_updateCheck->isChecked());
  m_settings.SetStreamCopy(m_streamCopy->isChecked());
  m_settings.SetBuiltInCopy(m_builtInCopy->isChecked());
  // Without a current item the data is an invalid variant, and toInt makes it 0, Automatic.
  m_settings.SetSimultaneousConversions(m_simultaneous->currentData().toInt());
  // A filter of blanks becomes empty, for which the placeholder and tooltip show the standard
  // patterns.
  m_settings.SetDefaultFileFilter(m_dropFilter->text().trimmed());
}

void CSettingsDlg::accept()
{
  // Saved before the base class ends the dialog, so that a caller told of the acceptance finds the
  // new values in the store.
  SaveData();
  CCXDialog::accept();
}
