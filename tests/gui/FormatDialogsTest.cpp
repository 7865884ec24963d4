/*
 * Drives the format settings, preset and formats manager dialogs through their own widgets, then
 * checks the catalogue in memory and the MediaFormats.xml it is saved to. The fixture saves a
 * fresh catalogue first and keeps those bytes, so a test can tell a dialog that wrote from one
 * that did not. Choose and Type set a control and then emit the signal that Qt keeps for user
 * input. Modal dialogs are answered by a zero timer queued before the click that opens them. The
 * last test does without the fixture and runs the whole application object.
 */
#include "app/gui/MainDlg.h"
#include "app/gui/TessalyApp.h"
#include "catalog/FormatSettingsLogic.h"
#include "catalog/MediaCategory.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatComboBox.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "catalog/gui/FormatsManagerDlg.h"
#include "catalog/gui/PresetDlg.h"
#include "catalog/gui/StreamGroupsWidget.h"
#include "settings/AppSettings.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"
#include "ui/CXListCtrl.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A catalogue whose MediaFormats.xml lies in a temporary folder.
class FormatDialogs : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The order matters: saving creates the file in the empty folder, clearing the counter lets a
    // test see a later change, and the bytes are read last as the baseline.
    ASSERT_EQ(m_catalog.Load(m_dir.path()), 0);
    ASSERT_EQ(m_catalog.Save(), 0);
    m_catalog.modified = 0;
    m_saved = FileBytes();
  }

  QString FilePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("MediaFormats.xml")); }
  // Reads the disk on each call, so it shows what was saved and not what the catalogue holds in
  // memory.
  QByteArray FileBytes() const { return tessaly::test::ReadBytes(FilePath()); }
  // The lookup is dereferenced unchecked, so the key must name a format of the catalogue.
  CMediaFormat& Format(const char* key) const { return *m_catalog.FindFormat(QString::fromUtf8(key)); }

  QTemporaryDir m_dir;
  CMediaFormatCatalog m_catalog;
  QByteArray m_saved;
};

// Chooses the item with that text as the user would.
void Choose(QComboBox* combo, const QString& text)
{
  const int index = combo->findText(text);
  // A fatal assertion leaves only this helper. The calling test goes on with the old choice, and
  // the message names the text that was not found.
  ASSERT_GE(index, 0) << text.toStdString();
  combo->setCurrentIndex(index);
  // Setting the index from code does not emit activated, which Qt sends only for a user's choice,
  // so it is emitted by hand.
  emit combo->activated(index);
}

// setText emits textChanged but not textEdited, and it bypasses the validator. The second signal
// is therefore sent by hand, and even text a user could not type gets in.
void Type(QLineEdit* edit, const QString& text)
{
  edit->setText(text);
  emit edit->textEdited(text);
}

template <typename T>
T* Child(const QWidget& parent, const char* name)
{
  // Searches the whole tree below the parent by object name. A wrong name or type gives null,
  // which is reported here before the caller uses the pointer.
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

}  // namespace

TEST_F(FormatDialogs, FormatSettingsOkSavesTheCustomPreset)
{
  CFormatSettingsDlg dialog(m_catalog, QStringLiteral("VF_mp4"), QStringLiteral("H.264 - HD 720p"));
  QComboBox* presets = dialog.PresetCombo();
  EXPECT_EQ(presets->currentText(), QStringLiteral("H.264 - HD 720p"));
  EXPECT_EQ(presets->itemText(presets->count() - 1), QStringLiteral("Custom"));

  // The preset box follows the settings: changing 720p to 640 x 480 gives the values of another
  // listed preset, so that one is selected rather than Custom.
  Choose(Child<QComboBox>(dialog, "resolutionCombo"), QStringLiteral("640 x 480"));
  EXPECT_EQ(presets->currentText(), QStringLiteral("H.264 - 480p"));

  QComboBox* bitRate = Child<QComboBox>(dialog, "videoBitRateCombo");
  QLineEdit* bitRateEdit = Child<QLineEdit>(dialog, "videoBitRateEdit");
  // The dialog is never shown, so isVisible would be false for every child. isVisibleTo asks
  // whether the edit would appear if the dialog did.
  EXPECT_FALSE(bitRateEdit->isVisibleTo(&dialog));
  Choose(bitRate, QStringLiteral("Custom"));
  EXPECT_TRUE(bitRateEdit->isVisibleTo(&dialog));
  // No listed preset has this bit rate, so the preset box must fall back to Custom.
  Type(bitRateEdit, QStringLiteral("3333000"));
  EXPECT_EQ(presets->currentText(), QStringLiteral("Custom"));

  dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.CatalogChanged());
  EXPECT_EQ(dialog.FormatKey(), QStringLiteral("VF_mp4"));
  EXPECT_EQ(dialog.PresetName(), QStringLiteral("Custom"));

  const QByteArray saved = FileBytes();
  EXPECT_NE(saved, m_saved);
  // The match covers line breaks, tabs and attribute order as well as values, so a change in how
  // the file is laid out fails here too. The resolution and bit rate are the two chosen above.
  EXPECT_TRUE(
      saved.contains("<CustomPreset Name=\"Custom\" Flags=\"1048576\">\n\t\t\t\t\t\t\t<Video Flags=\"1\" "
                     "Codec=\"VC_libx264\" Resolution=\"640x480\" Aspect=\"0/0\" FrameRate=\"0/0\" "
                     "BitRate=\"3333000\""))
      << saved.mid(saved.indexOf("<VF_mp4"), 200).toStdString();
}

TEST_F(FormatDialogs, FormatSettingsCancelChangesNothing)
{
  // A copy, not a reference, so that edits reaching the catalogue's own preset would show up in
  // the comparison at the end.
  const CMediaPreset customBefore = *Format("VF_mp4").customPreset;
  CFormatSettingsDlg dialog(m_catalog, QStringLiteral("VF_mp4"), QString());
  Choose(Child<QComboBox>(dialog, "resolutionCombo"), QStringLiteral("Custom"));
  Type(Child<QLineEdit>(dialog, "widthEdit"), QStringLiteral("1000"));
  Child<QCheckBox>(dialog, "audioCheck")->click();
  Choose(Child<QComboBox>(dialog, "videoCodecCombo"), QStringLiteral("HEVC"));
  dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.CatalogChanged());
  // File, counter and preset are checked separately, because a cancelled edit could stay in memory
  // without having been saved.
  EXPECT_EQ(FileBytes(), m_saved);
  EXPECT_EQ(m_catalog.modified, 0);
  EXPECT_TRUE(CMediaFormat::PresetsEqual(*Format("VF_mp4").customPreset, customBefore));
}

TEST_F(FormatDialogs, FormatSettingsRefusesAnEmptyNumber)
{
  CFormatSettingsDlg dialog(m_catalog, QStringLiteral("VF_mp4"), QString());
  QStringList messages;
  // Collects the refusal in a list, so the test needs nobody to answer a message and can compare
  // the wording.
  dialog.showMessage = [&messages](const QString& message) { messages << message; };
  Choose(Child<QComboBox>(dialog, "sampleRateCombo"), QStringLiteral("Custom"));
  Type(Child<QLineEdit>(dialog, "sampleRateEdit"), QString());
  dialog.accept();
  EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter an integer.")});
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(FileBytes(), m_saved);
  // The digits-only edits take no other characters.
  const QValidator* validator = Child<QLineEdit>(dialog, "sampleRateEdit")->validator();
  ASSERT_NE(validator, nullptr);
  // validate takes both arguments by non-const reference, hence the variables. The answer must be
  // Invalid, since an Intermediate one would still let the letter be typed.
  QString text = QStringLiteral("44a");
  int pos = 0;
  EXPECT_EQ(validator->validate(text, pos), QValidator::Invalid);
}

TEST_F(FormatDialogs, FormatSettingsControlsOfAnAudioFormat)
{
  CFormatSettingsDlg dialog(m_catalog, QStringLiteral("AF_mp3"), QString());
  auto* video = Child<QCheckBox>(dialog, "videoCheck");
  auto* audio = Child<QCheckBox>(dialog, "audioCheck");
  // An audio format fixes both boxes: video is off and audio is on, and neither can be clicked.
  // The audio settings themselves stay open to change.
  EXPECT_FALSE(video->isChecked());
  EXPECT_FALSE(video->isEnabled());
  EXPECT_FALSE(Child<QGroupBox>(dialog, "videoGroup")->isEnabled());
  EXPECT_TRUE(audio->isChecked());
  EXPECT_FALSE(audio->isEnabled());
  EXPECT_TRUE(Child<QComboBox>(dialog, "audioBitRateCombo")->isEnabled());
  EXPECT_EQ(Child<QComboBox>(dialog, "resolutionCombo")->count(), 0);

  // Headings cannot be chosen: choosing one selects the format after it.
  CFormatComboBox* formats = dialog.FormatCombo();
  // Finds the first heading below row 0. With a heading in row 5, for example, activating it must
  // move the choice to row 6, and the dialog's logic must hold that row's format.
  int heading = -1;
  for (int i = 0; i < formats->count(); ++i) {
    if (formats->IsCategoryAt(i) && heading < 0 && i > 0)
      heading = i;
  }
  ASSERT_GT(heading, 0);
  formats->setCurrentIndex(heading);
  emit formats->activated(heading);
  EXPECT_EQ(formats->currentIndex(), heading + 1);
  EXPECT_EQ(formats->ItemAt(heading + 1), dialog.Logic().Format());
  EXPECT_TRUE(dialog.PresetCombo()->isEnabled());
  // Every control can be named by a screen reader.
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    // Only combo boxes, line edits and check boxes are tested here; other widgets are passed over.
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget) || qobject_cast<QCheckBox*>(widget)) {
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
  }
}

TEST_F(FormatDialogs, PresetDialogWritesThePresetOnOkOnly)
{
  CMediaFormat& mp4 = Format("VF_mp4");
  CMediaPreset& preset = *mp4.presets[1];
  // The dialog edits the preset by reference, so the comparison needs a copy taken before it
  // opens.
  const CMediaPreset before = preset;
  {
    CPresetDlg dialog(mp4, preset);
    EXPECT_EQ(dialog.NameEdit()->text(), before.record.name.str());
    EXPECT_EQ(dialog.NameEdit()->maxLength(), 63);
    Type(dialog.NameEdit(), QStringLiteral("Changed"));
    Choose(Child<QComboBox>(dialog, "frameRateCombo"), QStringLiteral("25"));
    dialog.reject();
  }
  EXPECT_EQ(preset.record.name, before.record.name);
  EXPECT_TRUE(CMediaFormat::PresetsEqual(preset, before));

  CPresetDlg dialog(mp4, preset);
  QStringList messages;
  dialog.showMessage = [&messages](const QString& message) { messages << message; };
  // The upper-case form of another preset's name must be refused, which shows that names are
  // compared without regard to case.
  Type(dialog.NameEdit(), mp4.presets[0]->record.name.str().toUpper());
  dialog.accept();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("already has a preset named")));
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(preset.record.name, before.record.name);

  // The refused dialog stays usable and is accepted once the name is free. Spaces around the name
  // are dropped, while the one inside stays.
  Type(dialog.NameEdit(), QStringLiteral("  Fast 25  "));
  Choose(Child<QComboBox>(dialog, "frameRateCombo"), QStringLiteral("25"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(preset.record.name.str(), QStringLiteral("Fast 25"));
  // Frame rates are kept as a fraction, so the choice 25 becomes 25 over 1.
  EXPECT_EQ(preset.record.frameRateNum, 25);
  EXPECT_EQ(preset.record.frameRateDen, 1);
}

TEST_F(FormatDialogs, ManagerRoundTrip)
{
  // Outlives the dialog: it is filled from memory just before closing and compared with the
  // reloaded file afterwards.
  QStringList expected;
  {
    CFormatsManagerDlg dialog(m_catalog);
    QTreeWidget* tree = dialog.Tree();
    CCXListCtrl* list = dialog.PresetList();
    // The first format is selected at the start.
    EXPECT_EQ(tree->currentItem(), dialog.TreeItem(m_catalog.categories[0]->formats[0].get()));
    EXPECT_GT(list->model()->rowCount(), 0);

    // A category shows no presets.
    tree->setCurrentItem(dialog.TreeItem(m_catalog.categories[0].get()));
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(dialog.Button(QStringLiteral("addPresetButton"))->isEnabled());
    EXPECT_FALSE(dialog.Button(QStringLiteral("resetButton"))->isEnabled());
    EXPECT_TRUE(dialog.Button(QStringLiteral("resetAllButton"))->isEnabled());

    dialog.TreeItem(&Format("VF_avi"))->setCheckState(0, Qt::Unchecked);
    CMediaFormat& webm = Format("VF_webm");
    tree->setCurrentItem(dialog.TreeItem(&webm));
    ASSERT_TRUE(list->isEnabled());
    list->SelectRow(0);
    EXPECT_FALSE(dialog.Button(QStringLiteral("moveUpButton"))->isEnabled());
    // The selection and the default index are both expected at 1, the row the preset has moved to
    // from row 0.
    dialog.Button(QStringLiteral("moveDownButton"))->click();
    EXPECT_EQ(list->SelectedRows(), QList<int>{1});
    EXPECT_EQ(webm.defaultPresetIndex, 1);

    // Add Preset through the real preset dialog.
    list->SelectRow(2);
    // The click below does not return until the preset dialog closes. The timer is queued first,
    // so it fires inside that dialog's event loop and can fill it in.
    QTimer::singleShot(0, [] {
      auto* editor = qobject_cast<CPresetDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->NameEdit()->text(), QStringLiteral("New Preset"));
      Type(editor->NameEdit(), QStringLiteral("Mine"));
      editor->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    // A new preset goes in right after the selected one: with row 2 selected it lands in row 3 and
    // becomes the selection.
    dialog.Button(QStringLiteral("addPresetButton"))->click();
    EXPECT_EQ(list->SelectedRows(), QList<int>{3});
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), QStringLiteral("Mine"));
    EXPECT_TRUE(list->model()->index(3, 1).data().toString().startsWith(QStringLiteral("WEBM; Video: ")));

    // A preset editor left with Cancel adds nothing.
    const int rows = list->model()->rowCount();
    // Stands in for an editor left with Cancel. It stays installed, so no preset dialog opens from
    // here on.
    dialog.editPreset = [](const CMediaFormat&, CMediaPreset&) { return false; };
    dialog.Button(QStringLiteral("addPresetButton"))->click();
    EXPECT_EQ(list->model()->rowCount(), rows);

    // A preset a page shows cannot be deleted.
    webm.presets[0]->useCount = 1;
    // The count is a plain field that tells nobody it changed, so a row is selected after setting
    // it to have the buttons worked out again.
    list->SelectRow(0);
    EXPECT_FALSE(dialog.Button(QStringLiteral("deleteButton"))->isEnabled());
    webm.presets[0]->useCount = 0;
    // Row 4 lies after the preset added in row 3, so deleting it leaves that one in place for the
    // check on the reloaded file.
    list->SelectRow(4);
    EXPECT_TRUE(dialog.Button(QStringLiteral("deleteButton"))->isEnabled());
    dialog.Button(QStringLiteral("deleteButton"))->click();
    EXPECT_EQ(list->model()->rowCount(), rows - 1);

    for (const auto& preset : webm.presets)
      expected << preset->record.name.str();
    // Escape commits as Close does.
    dialog.reject();
  }
  EXPECT_NE(FileBytes(), m_saved);
  // A second catalogue reads the file from scratch, so the checks below rest on what was saved and
  // not on what the dialog left in memory.
  CMediaFormatCatalog fresh;
  ASSERT_EQ(fresh.Load(m_dir.path()), 0);
  EXPECT_EQ(fresh.modified, 0);
  QStringList formats;
  // The list built for choosing a format must leave out the one unchecked in the tree and keep the
  // one that stayed checked.
  for (const FormatListItem& item : BuildFormatList(fresh))
    formats << item.item->key;
  EXPECT_FALSE(formats.contains(QStringLiteral("VF_avi")));
  EXPECT_TRUE(formats.contains(QStringLiteral("VF_webm")));
  const CMediaFormat* webm = fresh.FindFormat(QStringLiteral("VF_webm"));
  QStringList presets;
  for (const auto& preset : webm->presets)
    presets << preset->record.name.str();
  EXPECT_EQ(presets, expected);
  // value gives an empty string when the row does not exist, so a short list fails the check
  // instead of stopping the run.
  EXPECT_EQ(presets.value(3), QStringLiteral("Mine"));
  EXPECT_EQ(webm->defaultPresetIndex, 1);
}

TEST_F(FormatDialogs, ManagerResetRestoresTheBuiltInPresets)
{
  CMediaFormat& mp4 = Format("VF_mp4");
  const size_t count = mp4.presets.size();
  CFormatsManagerDlg dialog(m_catalog);
  dialog.Tree()->setCurrentItem(dialog.TreeItem(&mp4));
  dialog.PresetList()->SelectRow(0);
  dialog.Button(QStringLiteral("deleteButton"))->click();
  // The deletion reaches the catalogue at once, before the dialog is closed. Reset must then bring
  // back both the catalogue's count and the rows on view.
  EXPECT_EQ(mp4.presets.size(), count - 1);
  dialog.Button(QStringLiteral("resetButton"))->click();
  EXPECT_EQ(mp4.presets.size(), count);
  EXPECT_EQ(dialog.PresetList()->model()->rowCount(), static_cast<int>(count));
  dialog.Button(QStringLiteral("closeButton"))->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The same presets as before: the file is written again with the same bytes.
  EXPECT_EQ(FileBytes(), m_saved);
}

TEST(FormatsMenu, CommandOpensTheManagerAndAnnouncesTheChange)
{
  // The application installs the tools it finds for the whole process; later tests need the real ones.
  struct ToolsBack {
    // Copied before the application exists and put back by the destructor, which also runs when an
    // assertion leaves the test early. Being declared first, it is destroyed after the
    // application.
    MediaTools saved = GetMediaTools();
    ~ToolsBack() { SetMediaTools(saved); }
  } toolsBack;
  QTemporaryDir dir;
  CAppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
  CMediaFormatCatalog catalog;
  CTessalyApp app(settings, catalog);
  app.dataLocation = dir.filePath(QStringLiteral("data"));
  // Returns an empty set of tools, so the result does not depend on what the machine has
  // installed. These hooks must be set before InitInstance.
  app.discoverTools = [](const QString&) { return MediaTools(); };
  app.warmUpTools = nullptr;
  ASSERT_EQ(app.InitInstance(), 0);
  CMainDlg* window = app.CreateMainWindow();
  QAction* action = window->CommandAction(CMainDlg::kCmdFormats);
  ASSERT_NE(action, nullptr);
  // Qt reads a single ampersand in an action's text as a shortcut mark, so the doubled one is what
  // shows as one in the menu.
  EXPECT_EQ(action->text(), QStringLiteral("Video && Audio Formats..."));
  const QList<QAction*> actions = window->MainMenu()->actions();
  EXPECT_EQ(actions.indexOf(action), actions.indexOf(window->CommandAction(CMainDlg::kCmdSettings)) + 1);
  // Sends the signal of an opening menu without showing it, so that whatever updates the actions
  // at that moment has run before the check.
  emit window->MainMenu()->aboutToShow();
  EXPECT_TRUE(action->isEnabled());

  int changed = 0;
  QObject::connect(&app, &CTessalyApp::catalogChanged, [&changed] { ++changed; });
  // Queued before the trigger, which returns only when the manager is closed. The manager is
  // reached as the active modal widget because the command creates it itself.
  QTimer::singleShot(0, [] {
    auto* manager = qobject_cast<CFormatsManagerDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(manager, nullptr);
    manager->TreeItem(manager->Logic().Catalog().FindFormat(QStringLiteral("VF_mkv")))->setCheckState(0, Qt::Unchecked);
    manager->Button(QStringLiteral("closeButton"))->click();
  });
  action->trigger();
  // One visit to the manager must announce one change, and by then the file must already be
  // written.
  EXPECT_EQ(changed, 1);
  QFile file(app.UserDataFolder() + QStringLiteral("/MediaFormats.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<VF_mkv Name=\"MKV\" Flags=\"536870915\""));
  // The window is closed before the application is shut down, while the settings and catalogue it
  // was built on still exist.
  window->reject();
  app.ExitInstance();
}
