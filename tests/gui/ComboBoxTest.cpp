/*
 * These tests drive three combo-style widgets without a user: signals are emitted by hand and
 * drops are sent as synthetic Qt events. The first group covers the order, icons, drops and
 * drop-down width of an auto-completing box, the second a box refilled from a bound list of recent
 * folders, the third a width and height editor with presets. Two helpers serve them, one reading a
 * box's items in order, the other sending a drag-enter and then a drop. The steps within a test
 * build on each other, so moving one changes the indexes expected later.
 */
#include "app/gui/RecentComboBoxEx.h"
#include "settings/RecentFolderList.h"
#include "support/TestEnv.h"
#include "ui/AutoCompleteComboBoxEx.h"
#include "ui/FileCompletion.h"
#include "ui/ResolutionEdit.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

QStringList Items(const QComboBox& combo)
{
  QStringList items;
  for (int i = 0; i < combo.count(); ++i)
    items << combo.itemText(i);
  return items;
}

// Sends the drag-enter first and gives up if it is refused, because a drop normally reaches only a
// widget that accepted the drag. The events hold just a pointer to the mime data, so the local
// object has to outlive both sends.
bool Drop(QWidget& target, const QStringList& paths)
{
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths)
    urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

}  // namespace

TEST(AutoCompleteComboBoxEx, AddTextPutsTheLatestFirst)
{
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a"));
  const QString b = dir.filePath(QStringLiteral("b"));
  const QString c = dir.filePath(QStringLiteral("c"));
  for (const QString& folder : {a, b, c})
    QDir().mkpath(folder);

  CAutoCompleteComboBoxEx combo(nullptr, kCompleteFoldersOnly);
  EXPECT_TRUE(combo.IsAutoCompleteAttached());
  ASSERT_NE(combo.lineEdit()->completer(), nullptr);
  // An empty text is refused with -1 even with add set, and leaves no item, as the three-item list
  // below shows.
  EXPECT_EQ(combo.AddText(QString(), true), -1);
  EXPECT_EQ(combo.AddText(a, true), 0);
  EXPECT_EQ(combo.AddText(b, true), 0);
  EXPECT_EQ(combo.AddText(c, true), 0);
  EXPECT_EQ(Items(combo), (QStringList{c, b, a}));
  // After three adds the oldest folder sits at index 2. Its icon is kept so that the cache key can
  // later show the same icon moved with the text.
  const QIcon icon = combo.itemIcon(2);
  EXPECT_FALSE(icon.isNull());

  // The third item moves to the top with its icon, found in any letter case.
  EXPECT_EQ(combo.AddText(a.toUpper(), false), 0);
  EXPECT_EQ(Items(combo), (QStringList{a, c, b}));
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.itemIcon(0).cacheKey(), icon.cacheKey());

  // A new text without add only shows in the edit part.
  EXPECT_EQ(combo.AddText(dir.filePath(QStringLiteral("new")), false), -1);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentText(), dir.filePath(QStringLiteral("new")));
  // A path that does not exist is listed without an icon.
  combo.AddText(dir.filePath(QStringLiteral("missing")), true);
  EXPECT_TRUE(combo.itemIcon(0).isNull());

  // The list is now missing, a, c, b, so b is at 3. The second argument 4 is already past the last
  // index, hence -1.
  EXPECT_EQ(combo.FindExact(b.toUpper()), 3);
  EXPECT_EQ(combo.FindExact(b, 4), -1);
}

TEST(AutoCompleteComboBoxEx, DropsOfTheAcceptedKindOnly)
{
  QTemporaryDir dir;
  QStringList files;
  for (const char* name : {"1.ts", "2.ts", "3.ts"}) {
    files << dir.filePath(QString::fromLatin1(name));
    QFile file(files.back());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  CAutoCompleteComboBoxEx folders(nullptr, kCompleteFoldersOnly);
  folders.SetAcceptedDrops(CAutoCompleteComboBoxEx::kDropFolders);
  EXPECT_FALSE(Drop(folders, files));
  EXPECT_EQ(folders.currentText(), QString());
  EXPECT_EQ(folders.count(), 0);

  // The first path of the right kind wins; the rest are ignored.
  EXPECT_TRUE(Drop(folders, {files[0], dir.path(), QDir::tempPath()}));
  EXPECT_EQ(folders.currentText(), QDir::toNativeSeparators(dir.path()));
  EXPECT_EQ(folders.count(), 0);

  CAutoCompleteComboBoxEx any;
  EXPECT_TRUE(Drop(any, files));
  EXPECT_EQ(any.currentText(), QDir::toNativeSeparators(files[0]));
}

TEST(AutoCompleteComboBoxEx, DropDownFitsTheLongestItem)
{
  CAutoCompleteComboBoxEx combo;
  combo.resize(80, 24);
  combo.addItem(QStringLiteral("short"));
  const QString longest = QStringLiteral("/a/rather/long/folder/name/that/is/wider/than/the/box");
  combo.addItem(longest);
  const QFontMetrics metrics(combo.font());
  // The text's width, two W's as margin, the icon and 8 pixels more. It is computed from the box's
  // own font, so the check holds with whatever font the machine has.
  const int expected = metrics.horizontalAdvance(longest) + 2 * metrics.horizontalAdvance(QLatin1Char('W')) +
                       combo.iconSize().width() + 8;
  EXPECT_EQ(combo.FitDropDownWidth(), expected);
  EXPECT_EQ(combo.view()->minimumWidth(), expected);
}

TEST(RecentComboBoxEx, ClearingItemOnlyWithEntries)
{
  CRecentFolderList list;
  CRecentComboBoxEx combo(nullptr, kCompleteFoldersOnly);
  combo.Bind(&list, QStringLiteral("Clear Recent List"));
  combo.Refill();
  EXPECT_EQ(combo.count(), 0);
  EXPECT_FALSE(combo.HasClearItem());

  list.Add(QStringLiteral("/music"));
  list.Add(QStringLiteral("/videos"));
  combo.Refill();
  EXPECT_EQ(Items(combo),
            (QStringList{QStringLiteral("/videos"), QStringLiteral("/music"), QStringLiteral("Clear Recent List")}));
  // The clearing item comes after the two folders, at index 2, and carries no icon.
  EXPECT_TRUE(combo.itemIcon(2).isNull());

  bool cleared = false;
  QObject::connect(&combo, &CRecentComboBoxEx::recentListCleared, [&cleared] { cleared = true; });
  emit combo.activated(0);  // an ordinary folder
  EXPECT_FALSE(cleared);
  // Choosing the clearing item empties both the bound list and the box, and then a plain folder's
  // index no longer exists.
  emit combo.activated(combo.ClearItemIndex());
  EXPECT_TRUE(cleared);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(combo.count(), 0);

  // Without a caption there is no clearing item.
  list.Add(QStringLiteral("/videos"));
  combo.Bind(&list, QString());
  combo.Refill();
  EXPECT_EQ(combo.count(), 1);
}

TEST(ResolutionEdit, PresetsAndTyping)
{
  CResolutionEdit edit;
  edit.resize(200, 24);
  edit.SetPresets({QStringLiteral("1920 x 1080"), QStringLiteral("1280 x 720"), QStringLiteral("Auto x 480")});
  EXPECT_EQ(edit.WidthEdit()->text(), QStringLiteral("Auto"));

  QStringList notified;
  QObject::connect(&edit, &CResolutionEdit::editTextChanged, [&notified](const QString& t) { notified << t; });
  // Choosing a preset fills both fields without editTextChanged; only typing sends it. Since
  // setText does not emit textEdited, the typing below emits it by hand.
  emit edit.Combo()->activated(1);
  EXPECT_EQ(edit.WidthEdit()->text(), QStringLiteral("1280"));
  EXPECT_EQ(edit.HeightEdit()->text(), QStringLiteral("720"));
  emit edit.Combo()->activated(2);
  EXPECT_EQ(edit.WidthEdit()->text(), QStringLiteral("Auto"));
  EXPECT_EQ(edit.HeightEdit()->text(), QStringLiteral("480"));
  EXPECT_TRUE(notified.isEmpty());

  edit.WidthEdit()->setText(QStringLiteral("640"));
  emit edit.WidthEdit()->textEdited(QStringLiteral("640"));
  EXPECT_EQ(edit.Text(), QStringLiteral("640 x 480"));
  EXPECT_EQ(notified, QStringList{QStringLiteral("640 x 480")});
  EXPECT_EQ(edit.ResolutionWidth(), 640);

  // Zero stands for automatic: the text says 0 while the field shows "Auto".
  edit.SetResolution(0, 0);
  EXPECT_EQ(edit.Text(), QStringLiteral("0 x 0"));
  EXPECT_EQ(edit.HeightEdit()->text(), QStringLiteral("Auto"));

  QRect w, s, h;
  // Of 112 pixels the separator takes 12, leaving 50 for each field. The separator starts one
  // pixel higher and is two taller: y 1 and height 22 against 2 and 20.
  CResolutionEdit::SplitArea(QRect(0, 2, 112, 20), w, s, h);
  EXPECT_EQ(w, QRect(0, 2, 50, 20));
  EXPECT_EQ(s, QRect(50, 1, 12, 22));
  EXPECT_EQ(h, QRect(62, 2, 50, 20));
}
