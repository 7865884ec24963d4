/*
 * Edits a preset through a separate editor object, so the caller's preset stays unchanged until
 * everything has been accepted. The constructor loads the editor before the groups first read it.
 * Accepting checks the name, then builds a new preset from the editor, and only then copies it
 * over the caller's.
 */
#include "PresetDlg.h"

#include "StreamGroupsWidget.h"
#include "catalog/MediaFormat.h"
#include "ui/DialogButtons.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

CPresetDlg::CPresetDlg(const CMediaFormat& format, CMediaPreset& preset, QWidget* parent)
    : CCXDialog(parent), m_format(format), m_preset(preset)
{
  setObjectName(QStringLiteral("presetDialog"));
  setWindowTitle(QStringLiteral("Preset"));
  showMessage = [this](const QString& message) { QMessageBox::warning(this, windowTitle(), message); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->setSpacing(10);
  auto* top = new QFormLayout();
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("presetNameEdit"));
  m_name->setAccessibleName(QStringLiteral("Name"));
  m_name->setMaxLength(static_cast<int>(RecordText::kMaxLength));
  top->addRow(QStringLiteral("Name:"), m_name);
  layout->addLayout(top);

  m_editor.Load(format, preset);
  m_groups = new CStreamGroupsWidget(m_editor, this);
  layout->addWidget(m_groups, 1);
  layout->addSpacing(2);
  layout->addWidget(MakeDialogButtons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));

  m_name->setText(preset.record.name);
  m_groups->Refresh();
  m_name->setFocus();
  m_name->selectAll();
  setFixedSize(sizeHint().expandedTo(QSize(640, 0)));
}

void CPresetDlg::accept()
{
  // The preset itself is passed along so that its own present name does not count as taken.
  const QString refusal = CPresetEditor::CheckPresetName(m_format, &m_preset, m_name->text());
  if (!refusal.isEmpty()) {
    showMessage(refusal);
    m_name->setFocus();
    m_name->selectAll();
    return;
  }
  // Built aside, so a refused value leaves m_preset as it was.
  CMediaPreset built;
  PresetEditError error;
  if (!m_editor.Build(built, &error)) {
    showMessage(error.message);
    m_groups->FocusEdit(error.list, error.part);
    return;
  }
  // The assignment below replaces the whole preset, so the name and the use count must be filled
  // in first. The name loses its outer spaces: " HD " is stored as "HD".
  built.record.name = m_name->text().trimmed();
  built.useCount = m_preset.useCount;
  m_preset = built;
  CCXDialog::accept();
}
