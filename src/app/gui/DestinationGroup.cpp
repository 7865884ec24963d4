/*
 * Lets the user pick, check and open the folder that output goes to. Typed text, a recent entry or
 * the result of the folder browser all end up in the edit part of the combo box, which the group
 * reads back through Text(). Changes to that text, the check box, the running flag or the open
 * target lead to UpdateControls(), which works out anew what is enabled. CheckDestination()
 * belongs before a batch and AddToRecent() after it; both skip the folder when output goes beside
 * the input.
 */
#include "DestinationGroup.h"

#include "desktop/ShellCommands.h"
#include "desktop/UserMessage.h"
#include "services/FolderTree.h"
#include "services/SpecialFolders.h"
#include "settings/AppSettings.h"
#include "ui/FileCompletion.h"
#include "ui/PlainFileSystemModel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

FolderBrowser& CurrentBrowser()
{
  // Built on the first call, so a replacement can be installed at any time, even before the first
  // browse. The reference lets SetFolderBrowser() swap the stored function in place.
  static FolderBrowser browser;
  return browser;
}

}  // namespace

FolderBrowser SetFolderBrowser(FolderBrowser browser)
{
  return std::exchange(CurrentBrowser(), std::move(browser));
}

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
  // An empty function tests false, which leads on to the dialog below.
  if (const FolderBrowser& browser = CurrentBrowser())
    return browser(parent, title, startFolder);
  // The dialog's own icons would look files up by content, which blocks on a pipe or a device.
  CPlainFileIconProvider icons;
  QFileDialog dialog(parent, title, startFolder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The dialog does not own the provider. Since icons is declared before dialog, it is destroyed
  // after it and the pointer stays valid throughout.
  dialog.setIconProvider(&icons);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

CFolderComboBox::CFolderComboBox(QWidget* parent) : CRecentComboBoxEx(parent, kCompleteFoldersOnly)
{
  SetAcceptedDrops(kDropFolders);
  setInsertPolicy(QComboBox::NoInsert);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(16);
  // Choosing "Clear Recent List" puts its caption into the edit part for a
  // moment; the folder typed or chosen before stays instead.
  connect(this, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // Emptying the list empties the edit part too; that is not the user's text.
    if (text.isEmpty() && count() == 0)
      return;
    // A negative index means the list has no clear item, so whatever the text is, it is
    // remembered.
    const int clear = ClearItemIndex();
    if (clear < 0 || text != itemText(clear))
      m_lastText = text;
  });
  connect(this, &CRecentComboBoxEx::recentListCleared, this, [this] { setEditText(m_lastText); });
}

void CFolderComboBox::Attach(CRecentFolderList* list, const QString& clearCaption)
{
  Bind(list, clearCaption);
  Refill();
}

QString CFolderComboBox::Text() const
{
  return currentText().trimmed();
}

void CFolderComboBox::SetText(const QString& text, bool add)
{
  if (text.isEmpty())
    return;
  // The list is read again first, so that AddText() works on the current entries and not on those
  // of an earlier drop-down.
  Refill();
  AddText(text, add);
  // Covers a folder that is neither shown nor listed after AddText(), as can happen when add is
  // false: it is shown as plain text without becoming an entry.
  if (lineEdit() && lineEdit()->text() != text && FindExact(text) < 0)
    setEditText(text);
}

void CFolderComboBox::RefillKeepingText()
{
  // Must be read before Refill(), which may change the edit part.
  const QString text = currentText();
  Refill();
  const int found = text.isEmpty() ? -1 : FindExact(text);
  // Text that equals the caption of the clear item must not select that item, so it is put back as
  // typed text, like text that has no entry.
  if (found >= 0 && found != ClearItemIndex())
    setCurrentIndex(found);
  else
    setEditText(text);
}

void CFolderComboBox::showPopup()
{
  // The refill comes before the width is fitted, so that the width suits the entries about to be
  // shown.
  RefillKeepingText();
  FitDropDownWidth();
  CRecentComboBoxEx::showPopup();
}

CDestinationGroup::CDestinationGroup(CAppSettings& settings, bool mergePage, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_mergePage(mergePage)
{
  setObjectName(QStringLiteral("destinationGroup"));
  m_label = new QLabel(QStringLiteral("Save to folder:"), this);
  m_label->setObjectName(QStringLiteral("destinationLabel"));
  m_combo = new CFolderComboBox(this);
  m_combo->setObjectName(QStringLiteral("destinationCombo"));
  m_combo->setAccessibleName(QStringLiteral("Save to folder:"));
  // The typing field is what a screen reader lands on.
  if (m_combo->lineEdit())
    m_combo->lineEdit()->setAccessibleName(QStringLiteral("Save to folder:"));
  m_label->setBuddy(m_combo);
  m_choose = new QPushButton(QStringLiteral("Choose..."), this);
  m_choose->setObjectName(QStringLiteral("chooseDestinationButton"));
  m_choose->setAccessibleName(QStringLiteral("Choose..."));
  m_choose->setToolTip(QStringLiteral("Choose destination folder"));
  m_open = new QPushButton(QStringLiteral("Open"), this);
  m_open->setObjectName(QStringLiteral("openDestinationButton"));
  m_open->setAccessibleName(QStringLiteral("Open"));
  m_open->setToolTip(QStringLiteral("Open destination folder"));
  const QString checkText = QStringLiteral("Same as input folder");
  m_sameAsInput = new QCheckBox(checkText, this);
  m_sameAsInput->setObjectName(QStringLiteral("sameAsInputCheck"));
  m_sameAsInput->setAccessibleName(checkText);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(4);
  layout->addWidget(m_label, 0, 0);
  layout->addWidget(m_combo, 0, 1);
  layout->addWidget(m_choose, 0, 2);
  layout->addWidget(m_open, 0, 3);
  layout->addWidget(m_sameAsInput, 1, 1, 1, 3);
  layout->setColumnStretch(1, 1);

  m_combo->Attach(&m_settings.RecentFolders(), QStringLiteral("Clear Recent List"));
  // The most recent folder, else the user's video folder (not added to the list).
  if (m_combo->count() > 0)
    m_combo->setCurrentIndex(0);
  else
    m_combo->setEditText(GetMyVideosFolder(false));

  const CPageSettings& page = mergePage ? static_cast<const CPageSettings&>(settings.Merge())
                                        : static_cast<const CPageSettings&>(settings.Convert());
  m_sameAsInput->setChecked(page.SameAsInput());

  // Connected only after the initial text and check state are set, so construction emits no
  // sameAsInputToggled. The controls are therefore updated once by hand at the end.
  connect(m_choose, &QPushButton::clicked, this, &CDestinationGroup::OnChoose);
  connect(m_open, &QPushButton::clicked, this, &CDestinationGroup::OnOpen);
  connect(m_combo, &QComboBox::editTextChanged, this, [this] { UpdateControls(); });
  connect(m_sameAsInput, &QCheckBox::toggled, this, [this](bool on) {
    UpdateControls();
    emit sameAsInputToggled(on);
  });
  UpdateControls();
}

QList<QWidget*> CDestinationGroup::TabStops() const
{
  return {m_combo, m_choose, m_open, m_sameAsInput};
}

QString CDestinationGroup::Text() const
{
  return m_combo->Text();
}

void CDestinationGroup::SetText(const QString& text, bool add)
{
  m_combo->SetText(text, add);
  UpdateControls();
}

bool CDestinationGroup::SameAsInput() const
{
  return m_sameAsInput->isChecked();
}

void CDestinationGroup::SetSameAsInput(bool on)
{
  m_sameAsInput->setChecked(on);
  // toggled fires only when the state changes; this call covers the case where it was already the
  // same.
  UpdateControls();
}

void CDestinationGroup::SetRunning(bool running)
{
  m_running = running;
  UpdateControls();
}

// "Open" depends on neither the batch nor the check box: with a folder in the text or a target
// set, it stays usable while the rest is disabled.
void CDestinationGroup::UpdateControls()
{
  const bool editable = !m_running && !m_sameAsInput->isChecked();
  m_combo->setEnabled(editable);
  m_choose->setEnabled(editable);
  m_sameAsInput->setEnabled(!m_running);
  m_open->setEnabled(!Text().isEmpty() || !m_openTarget.isEmpty());
}

QString CDestinationGroup::EmptyDestinationMessage(bool mergePage)
{
  return mergePage ? QStringLiteral("You must choose a destination folder!")
                   : QStringLiteral("You must select an output folder!");
}

QString CDestinationGroup::FolderFailedMessage(const QString& folder)
{
  return QStringLiteral("Cannot find or create folder:\n%1").arg(folder);
}

int CDestinationGroup::CheckDestination(QWidget* parent)
{
  if (SameAsInput())
    return 0;
  const QString folder = Text();
  if (folder.isEmpty()) {
    ShowMessage(parent, EmptyDestinationMessage(m_mergePage));
    return -1;
  }
  // The folder is created from the path with forward slashes, while the message shows it as the
  // user entered it.
  if (CreateFolderTree(QDir::fromNativeSeparators(folder)) == -1) {
    ShowMessage(parent, FolderFailedMessage(folder));
    return -1;
  }
  return 0;
}

QString CDestinationGroup::AddressesWithoutFolderMessage(int addresses)
{
  // 1 gives "An address in the list has no folder...", 3 gives "3 addresses in the list have no
  // folder...".
  const QString subject = addresses == 1 ? QStringLiteral("An address in the list has")
                                         : QStringLiteral("%1 addresses in the list have").arg(addresses);
  return QStringLiteral(
             "%1 no folder to save beside, so \"Same as input folder\" cannot be used.\n"
             "Please choose a folder in \"Save to folder\".")
      .arg(subject);
}

void CDestinationGroup::OfferFolder()
{
  // Unchecked first, because a disabled combo box could not take the focus given at the end.
  SetSameAsInput(false);
  if (Text().trimmed().isEmpty()) {
    QString folder = m_settings.RecentFolders().Entry(0);
    if (folder.isEmpty())
      folder = GetMyVideosFolder(false);
    m_combo->SetText(folder, false);
  }
  m_combo->setFocus(Qt::OtherFocusReason);
}

void CDestinationGroup::AddToRecent()
{
  const QString folder = Text();
  if (SameAsInput() || folder.isEmpty())
    return;
  // Stored before SetText(), whose refill then finds the folder in the list. That is why add can
  // be false there.
  m_settings.AddRecentFolder(folder);
  m_combo->SetText(folder, false);
}

void CDestinationGroup::SetOpenTarget(const QString& file)
{
  m_openTarget = file;
  UpdateControls();
}

void CDestinationGroup::OnChoose()
{
  QString start = Text();
  if (start.isEmpty())
    start = GetMyVideosFolder(false);
  const QString folder = BrowseForFolder(window(), QStringLiteral("Choose destination folder"), start);
  if (folder.isEmpty())
    return;
  // The merge page lists the chosen folder at once. The other page only shows it, and it joins the
  // recent folders through AddToRecent().
  if (m_mergePage)
    m_combo->SetText(folder, true);
  else
    m_combo->setEditText(folder);
  UpdateControls();
}

void CDestinationGroup::OnOpen()
{
  // A target that has since been deleted or moved is passed over, and the destination folder is
  // opened instead.
  if (!m_openTarget.isEmpty() && QFileInfo::exists(m_openTarget)) {
    ShowInExplorer(m_openTarget);
    return;
  }
  const QString folder = Text();
  if (folder.isEmpty())
    return;
  if (!QFileInfo(QDir::fromNativeSeparators(folder)).isDir()) {
    ShowMessage(window(), QStringLiteral("Folder doesn't exist!"));
    return;
  }
  OpenFolderInExplorer(folder);
}
