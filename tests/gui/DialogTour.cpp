/*
 * Builds the program's dialogs one at a time on the stack and lends each to the caller's function,
 * so a visitor must be done with the reference when it returns. Most blocks hold one dialog, but
 * the conversion settings and media info dialogs share one because both show the same task.
 * Missing test data is recorded as a failure of the running test without ending the tour.
 */
#include "DialogTour.h"

#include "app/gui/AboutDlg.h"
#include "app/gui/AddUrlDlg.h"
#include "app/gui/ConvertSettingsDlg.h"
#include "app/gui/FileExistsDlg.h"
#include "app/gui/MediaInfoDlg.h"
#include "app/gui/NewVersionDlg.h"
#include "app/gui/SettingsDlg.h"
#include "app/gui/UpdateProgressDlg.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/gui/FormatSettingsDlg.h"
#include "catalog/gui/FormatsManagerDlg.h"
#include "catalog/gui/PresetDlg.h"
#include "desktop/FolderSelectDlg.h"
#include "engine/task/ConvertTask.h"
#include "settings/AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

void ForEachDialog(CAppSettings& settings, CMediaFormatCatalog& catalog, const QString& scratchFolder, QWidget* parent,
                   const std::function<void(QDialog& dialog)>& visit)
{
  {
    CSettingsDlg dialog(settings, parent);
    visit(dialog);
  }
  {
    CAboutDlg dialog(parent);
    visit(dialog);
  }
  {
    CFormatSettingsDlg dialog(catalog, QStringLiteral("VF_mp4"), QString(), parent);
    visit(dialog);
  }
  {
    CFormatsManagerDlg dialog(catalog, parent);
    visit(dialog);
  }
  // The editor needs a real preset to refer to, so a missing format and an empty preset list both
  // take the else branch instead of being dereferenced.
  if (CMediaFormat* mp4 = catalog.FindFormat(QStringLiteral("VF_mp4")); mp4 && !mp4->presets.empty()) {
    CPresetDlg dialog(*mp4, *mp4->presets.front(), parent);
    visit(dialog);
  } else {
    ADD_FAILURE() << "no MP4 preset";
  }
  {
    // Declared before both dialogs, which take it as an argument, so it is destroyed after them.
    CConvertTask task;
    task.takeThumbnails = false;
    // A non-zero result is reported but does not return, so the later dialogs are still visited.
    EXPECT_EQ(task.SetInput(tessaly::test::FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
    CConvertSettingsDlg conversion(task, parent);
    visit(conversion);
    CMediaInfoDlg info(task, parent);
    visit(info);
  }
  {
    const FileExistsQuestion question{scratchFolder, QStringLiteral("movie"), QStringLiteral(".mp4"),
                                      QStringLiteral("movie (1)")};
    CFileExistsDlg dialog(question, settings, parent);
    visit(dialog);
  }
  {
    CUpdateInfo info;
    info.currentVersion = QStringLiteral("7.1.0");
    info.latestVersion = QStringLiteral("7.2.0");
    info.description = QStringLiteral("Faster merging.\nFewer surprises.");
    CNewVersionDlg dialog(info, parent);
    visit(dialog);
  }
  {
    CFolderSelectDlg dialog(parent);
    visit(dialog);
  }
  {
    CAddUrlDlg dialog(parent);
    dialog.SetAddressText(QStringLiteral("https://example.com/show/master.m3u8"));
    visit(dialog);
  }
}
