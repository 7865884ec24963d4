/*
 * Checks how the media format catalogue is written to MediaFormats.xml and read back, using real
 * files in a temporary folder. In many tests a first run writes the file, the parsed XML is edited
 * and written again, and a fresh catalogue loads the result. Load answers 0 even for a file it
 * cannot use, so the tests look at modified, which is then 1, and 0 after a usable file. Save
 * answers 0 when it wrote, 1 when there was nothing to write and -1 when writing failed. Tests of
 * the log text install CapturedWarnings before they load.
 */
#include "CatalogTestUtil.h"

#include "catalog/AudioCodec.h"
#include "catalog/VideoCodec.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sstream>

#include <unistd.h>

using namespace catalogtest;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts in an empty folder and its
// first Load is a first run.
class MediaFormatsFile : public ::testing::Test {
 protected:
  QString FilePath() const { return QDir(m_folder.path()).filePath(QStringLiteral("MediaFormats.xml")); }

  // The support function has to be named in full: inside the class, plain ReadBytes finds this
  // member, which takes no argument, and the call would not compile. WriteBytes is in the same
  // position.
  QByteArray ReadBytes() const { return tessaly::test::ReadBytes(FilePath()); }
  void WriteBytes(const QByteArray& bytes) const { tessaly::test::WriteBytes(FilePath(), bytes); }

  // Writes the file a first run leaves behind and returns it parsed, ready to be edited.
  void WriteFirstRunFile(pugi::xml_document& doc) const
  {
    // The ASSERT macros return from the function they stand in, which must therefore be void, so
    // the document goes out through a parameter. A failure here ends this helper but not the test
    // that called it. The folder must not hold a usable file yet: Load would then leave modified
    // at 0 and Save would answer 1 instead of 0.
    CMediaFormatCatalog catalog;
    ASSERT_EQ(catalog.Load(m_folder.path()), 0);
    ASSERT_EQ(catalog.Save(), 0);
    const QByteArray bytes = ReadBytes();
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
  }

  void WriteDocument(const pugi::xml_document& doc) const
  {
    std::ostringstream out;
    // Parsing with default options drops the XML declaration, and save puts a plain one back, so
    // an edited file is not byte for byte what the catalogue writes. Tests that compare bytes use
    // files the catalogue saved itself.
    doc.save(out, "\t");
    WriteBytes(QByteArray::fromStdString(out.str()));
  }

  // pugixml answers a missing child with a null node, and further calls on that do nothing. A
  // mistyped key therefore makes an edit vanish without an error, and the test would go on with an
  // unedited file.
  static pugi::xml_node FormatNode(pugi::xml_document& doc, const char* category, const char* format)
  {
    return doc.child("MediaFormats").child("Categories").child(category).child("Formats").child(format);
  }

  // The index counts Preset elements as they stand in the file, from 0; CustomPreset has another
  // element name and is not counted. Past the last element the result is a null node.
  static pugi::xml_node PresetNode(pugi::xml_document& doc, const char* category, const char* format, int index)
  {
    pugi::xml_node node = FormatNode(doc, category, format).child("Presets").child("Preset");
    for (int i = 0; i < index; ++i)
      node = node.next_sibling("Preset");
    return node;
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The caller owns
  // the catalogue and must keep it for as long as it holds references to its formats or presets.
  std::unique_ptr<CMediaFormatCatalog> LoadCatalog() const
  {
    auto catalog = std::make_unique<CMediaFormatCatalog>();
    EXPECT_EQ(catalog->Load(m_folder.path()), 0);
    return catalog;
  }

  // Deletes the folder with its contents when the fixture is destroyed.
  QTemporaryDir m_folder;
};

size_t PresetCount(const CMediaFormatCatalog& catalog)
{
  // Custom presets are held outside the presets list and do not count here, so a format with just
  // a custom preset adds 0.
  size_t count = 0;
  for (const auto& category : catalog.categories) {
    for (const auto& format : category->formats)
      count += format->presets.size();
  }
  return count;
}

}  // namespace

// Load alone must not create the file; it marks the catalogue as modified and leaves the writing
// to Save.
TEST_F(MediaFormatsFile, FirstRunUsesBuiltInPresetsAndWritesTheFile)
{
  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(m_folder.path()), 0);
  EXPECT_EQ(catalog.filePath, FilePath());
  EXPECT_EQ(catalog.modified, 1);
  EXPECT_EQ(PresetCount(catalog), 382u);
  EXPECT_FALSE(QFile::exists(FilePath()));

  ASSERT_EQ(catalog.Save(), 0);
  // Saving does not reset modified. Tests that save the same first-run catalogue twice depend on
  // this, since the second Save would otherwise have nothing to write.
  EXPECT_EQ(catalog.modified, 1);
  const QByteArray bytes = ReadBytes();
  // Fixes the exact layout at the start of the file: tab indentation, attribute order, and zeros
  // written out as 0x0 and 0/0. A change to any of these in the writer shows up here.
  EXPECT_TRUE(
      bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<MediaFormats Version=\"4.2.0\" Generator=\"Brindlow - Tessaly\">\n"
                       "\t<Categories>\n"
                       "\t\t<MFC_Video Name=\"Video\" Flags=\"2097152\" DefaultFormat=\"0\">\n"
                       "\t\t\t<Formats>\n"
                       "\t\t\t\t<VF_mp4 Name=\"MP4\" Flags=\"3\" DefaultPreset=\"0\">\n"
                       "\t\t\t\t\t<Presets>\n"
                       "\t\t\t\t\t\t<Preset Name=\"H.264\" Flags=\"0\">\n"
                       "\t\t\t\t\t\t\t<Video Flags=\"1\" Codec=\"VC_libx264\" Resolution=\"0x0\" "
                       "Aspect=\"0/0\" FrameRate=\"0/0\" BitRate=\"0\" />\n"
                       "\t\t\t\t\t\t\t<Audio Flags=\"1\" Codec=\"AC_aac\" Channels=\"0\" SampleRate=\"0\" "
                       "BitRate=\"0\" />\n"))
      << bytes.left(800).toStdString();
  EXPECT_TRUE(bytes.contains("<CustomPreset Name=\"Custom\" Flags=\"1048576\">"));

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
  const pugi::xml_node presets = FormatNode(doc, "MFC_Video", "VF_mp4").child("Presets");
  int presetElements = 0;
  for ([[maybe_unused]] const pugi::xml_node& node : presets.children("Preset"))
    ++presetElements;
  EXPECT_EQ(presetElements, 25);
  EXPECT_TRUE(presets.child("CustomPreset"));
  // An audio format writes no Video part.
  EXPECT_FALSE(FormatNode(doc, "MFC_Audio", "AF_mp3").child("Presets").child("Preset").child("Video"));

  // Read back, the catalogue is complete and has nothing to write.
  auto reloaded = LoadCatalog();
  EXPECT_EQ(reloaded->modified, 0);
  EXPECT_EQ(PresetCount(*reloaded), 382u);
  // With modified at 0, Save leaves the file alone and answers 1.
  EXPECT_EQ(reloaded->Save(), 1);
}

TEST_F(MediaFormatsFile, SaveLoadSaveGivesTheSameBytes)
{
  CMediaFormatCatalog first;
  first.Load(m_folder.path());
  // These edits touch a format's flags, its default index and its custom preset, so the comparison
  // covers values that differ from the built-in ones.
  Format(first, "VF_mkv").flags |= MEDIA_HIDDEN;
  Format(first, "AF_mp3").defaultPresetIndex = 3;
  Format(first, "VF_mp4").customPreset->record.width = 640;
  Format(first, "VF_mp4").customPreset->record.height = 360;
  ASSERT_EQ(first.Save(), 0);
  const QByteArray saved = ReadBytes();

  auto second = LoadCatalog();
  // Loading a good file leaves modified at 0, and Save would then write nothing. The bytes would
  // match without the second catalogue having been written at all.
  second->modified = 1;
  ASSERT_EQ(second->Save(), 0);
  EXPECT_EQ(ReadBytes(), saved);
}

TEST_F(MediaFormatsFile, HiddenFormatFlagsAreWrittenInDecimal)
{
  CMediaFormatCatalog catalog;
  catalog.Load(m_folder.path());
  // Clearing the bit first makes the result independent of whether the format starts out hidden.
  Format(catalog, "VF_mkv").flags &= ~MEDIA_HIDDEN;
  Format(catalog, "VF_mkv").flags |= MEDIA_HIDDEN;
  catalog.Save();
  // 536870915 is 0x20000003: the hidden bit 0x20000000 plus 3, the video and audio bits.
  EXPECT_TRUE(ReadBytes().contains("<VF_mkv Name=\"MKV\" Flags=\"536870915\" DefaultPreset=\"0\">"));
  // The temporary catalogue lives until the end of the full expression, long enough for flags to
  // be read from it.
  EXPECT_EQ(Format(*LoadCatalog(), "VF_mkv").flags, 0x20000003u);
}

TEST_F(MediaFormatsFile, AnotherVersionIsIgnoredAsAWhole)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  // The trailing space alone makes this another version: the text has to match exactly.
  doc.child("MediaFormats").attribute("Version").set_value("4.2.0 ");
  FormatNode(doc, "MFC_Video", "VF_mp4").attribute("Name").set_value("Renamed");
  // Removes just the first Preset. Had the file been used, the format would be called Renamed and
  // hold 24 presets; 25 and MP4 show that nothing was taken from it.
  FormatNode(doc, "MFC_Video", "VF_mp4").child("Presets").remove_child("Preset");
  WriteDocument(doc);

  auto catalog = LoadCatalog();
  EXPECT_EQ(catalog->modified, 1);
  EXPECT_EQ(Format(*catalog, "VF_mp4").name, QStringLiteral("MP4"));
  EXPECT_EQ(Format(*catalog, "VF_mp4").presets.size(), 25u);
  ASSERT_EQ(catalog->Save(), 0);
  EXPECT_TRUE(ReadBytes().contains("Version=\"4.2.0\" "));
}

// Covers XML that breaks off, a wrong root, a root without Categories and a file of no bytes. Each
// must end like a first run, with all 382 built-in presets and modified at 1.
TEST_F(MediaFormatsFile, UnusableFilesFallBackToBuiltInPresets)
{
  struct Case {
    const char* what;
    QByteArray content;
  } cases[] = {
      {"not XML", "<MediaFormats Version=\"4.2.0\"><Categories>"},
      {"other root", "<?xml version=\"1.0\"?><Formats Version=\"4.2.0\"><Categories/></Formats>"},
      {"no categories", "<MediaFormats Version=\"4.2.0\"/>"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    WriteBytes(c.content);
    auto catalog = LoadCatalog();
    EXPECT_EQ(catalog->modified, 1) << c.what;
    EXPECT_EQ(PresetCount(*catalog), 382u) << c.what;
  }
}

// Unlike a wrong version, a missing category is noticed after part of the file has been applied.
// The changed category name and format flags stay, while the presets come from the built-in set
// and the catalogue is marked for writing.
TEST_F(MediaFormatsFile, AMissingCategoryKeepsWhatWasReadBeforeIt)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  pugi::xml_node categories = doc.child("MediaFormats").child("Categories");
  categories.child("MFC_Video").attribute("Name").set_value("Clips");
  FormatNode(doc, "MFC_Video", "VF_avi").attribute("Flags").set_value("0x20000003");
  FormatNode(doc, "MFC_Video", "VF_avi").attribute("DefaultPreset").set_value("2");
  categories.remove_child("MFC_Audio");
  WriteDocument(doc);

  auto catalog = LoadCatalog();
  EXPECT_EQ(catalog->modified, 1);
  EXPECT_EQ(catalog->categories[0]->name, QStringLiteral("Clips"));
  const CMediaFormat& avi = Format(*catalog, "VF_avi");
  EXPECT_EQ(avi.flags, 0x20000003u);
  EXPECT_EQ(avi.defaultPresetIndex, 0);  // the built-in presets reset it
  EXPECT_EQ(avi.presets.size(), 13u);
}

// Numbers may be written in decimal or with a 0x prefix. An index outside its list becomes 0, and
// that correction alone does not mark the catalogue as modified.
TEST_F(MediaFormatsFile, AttributesInHexadecimalAndOutOfRangeIndexes)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  FormatNode(doc, "MFC_Audio", "AF_mp3").attribute("DefaultPreset").set_value("0x2");
  FormatNode(doc, "MFC_Audio", "AF_mp3").attribute("Flags").set_value("0x20000002");
  FormatNode(doc, "MFC_Audio", "AF_aac").attribute("DefaultPreset").set_value("7");
  FormatNode(doc, "MFC_Audio", "AF_ac3").attribute("DefaultPreset").set_value("-1");
  doc.child("MediaFormats").child("Categories").child("MFC_Audio").attribute("DefaultFormat").set_value("28");
  // 0x1F400 is 128000, the bit rate expected below.
  PresetNode(doc, "MFC_Audio", "AF_mp3", 1).child("Audio").attribute("BitRate").set_value("0x1F400");
  // A missing attribute keeps the value the field holds.
  FormatNode(doc, "MFC_Video", "VF_mkv").remove_attribute("Flags");
  WriteDocument(doc);

  auto catalog = LoadCatalog();
  EXPECT_EQ(catalog->modified, 0);
  const CMediaFormat& mp3 = Format(*catalog, "AF_mp3");
  EXPECT_EQ(mp3.defaultPresetIndex, 2);
  EXPECT_EQ(mp3.flags, MEDIA_AUDIO | MEDIA_HIDDEN);
  EXPECT_EQ(mp3.presets[1]->record.audioBitRate, 128000);
  EXPECT_EQ(Format(*catalog, "AF_aac").defaultPresetIndex, 0);
  EXPECT_EQ(Format(*catalog, "AF_ac3").defaultPresetIndex, 0);
  EXPECT_EQ(catalog->categories[1]->defaultFormatIndex, 0);
  EXPECT_EQ(Format(*catalog, "VF_mkv").flags, MEDIA_VIDEO | MEDIA_AUDIO);
}

// Elements 0, 1, 2, 3 and 5 of the 25 are unusable, which leaves 20. Element 4 moves up to index
// 0, element 6 to index 1 and element 7 to index 2, so the names checked below also prove that the
// order is kept.
TEST_F(MediaFormatsFile, BadPresetsAreSkippedAndTheRestApplies)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  PresetNode(doc, "MFC_Video", "VF_mp4", 0).remove_child("Video");
  PresetNode(doc, "MFC_Video", "VF_mp4", 1).child("Video").attribute("Codec").set_value("VC_nothing");
  PresetNode(doc, "MFC_Video", "VF_mp4", 2).child("Audio").attribute("Codec").set_value("AC_libmp3lame");
  PresetNode(doc, "MFC_Video", "VF_mp4", 3).child("Video").attribute("Resolution").set_value("-1x480");
  PresetNode(doc, "MFC_Video", "VF_mp4", 5).remove_child("Audio");
  // A frame rate that is not a number reads as 0 and the preset stays, whereas the negative width
  // above gets its preset skipped.
  PresetNode(doc, "MFC_Video", "VF_mp4", 6).child("Video").attribute("FrameRate").set_value("garbage");
  PresetNode(doc, "MFC_Video", "VF_mp4", 6).attribute("Name").set_value(std::string(80, 'n').c_str());
  // An audio format does not look at a Video part.
  PresetNode(doc, "MFC_Audio", "AF_mp3", 0).append_child("Video").append_attribute("Codec").set_value("VC_libx264");
  WriteDocument(doc);

  auto catalog = LoadCatalog();
  EXPECT_EQ(catalog->modified, 0);
  const CMediaFormat& mp4 = Format(*catalog, "VF_mp4");
  ASSERT_EQ(mp4.presets.size(), 20u);
  EXPECT_EQ(mp4.presets[0]->record.name.str(), QStringLiteral("H.264 - HD 720p"));
  EXPECT_EQ(mp4.presets[1]->record.name.str(), QString(63, QLatin1Char('n')));  // cut, not refused
  EXPECT_EQ(mp4.presets[1]->record.frameRateNum, 0);
  EXPECT_EQ(mp4.presets[2]->record.name.str(), QStringLiteral("H.264 - UHD 4K"));
  const CMediaFormat& mp3 = Format(*catalog, "AF_mp3");
  ASSERT_EQ(mp3.presets.size(), 5u);
  EXPECT_EQ(mp3.presets[0]->videoCodec, nullptr);
  EXPECT_NE(mp3.presets[0]->audioCodec, nullptr);
}

// Formats are matched by element name, not by position. An unknown element is ignored, and a
// format whose element or Presets part is missing ends with an empty list rather than the built-in
// presets.
TEST_F(MediaFormatsFile, FormatElementsByKey)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  pugi::xml_node formats = doc.child("MediaFormats").child("Categories").child("MFC_Audio").child("Formats");
  formats.append_child("AF_nothing").append_child("Presets");
  formats.remove_child("AF_flac");
  FormatNode(doc, "MFC_Audio", "AF_wav").remove_child("Presets");
  WriteDocument(doc);

  auto catalog = LoadCatalog();
  EXPECT_EQ(catalog->modified, 0);
  const CMediaFormat& flac = Format(*catalog, "AF_flac");
  EXPECT_TRUE(flac.presets.empty());
  // Even a format that is absent from the file has a custom preset with a working audio codec.
  ASSERT_TRUE(flac.customPreset);
  EXPECT_NE(flac.customPreset->audioCodec, nullptr);
  EXPECT_TRUE(Format(*catalog, "AF_wav").presets.empty());
  // The built-in presets of AF_flac and AF_wav are gone, two together: 382 - 2 = 380.
  EXPECT_EQ(PresetCount(*catalog), 380u);
}

// An ordinary preset naming this codec would be skipped. The custom preset is kept instead: its
// codec pointer is null, but the record still holds the unknown key and the other settings, so
// code using it has to check the pointer.
TEST_F(MediaFormatsFile, CustomPresetIsTakenEvenWithAnUnknownCodec)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  pugi::xml_node custom = FormatNode(doc, "MFC_Video", "VF_mp4").child("Presets").child("CustomPreset");
  custom.child("Video").attribute("Codec").set_value("VC_nothing");
  custom.child("Video").attribute("Resolution").set_value("640x360");
  custom.child("Audio").attribute("Codec").set_value("AC_ac3");
  custom.child("Audio").attribute("BitRate").set_value("192000");
  WriteDocument(doc);

  auto catalog = LoadCatalog();
  const CMediaPreset& preset = *Format(*catalog, "VF_mp4").customPreset;
  EXPECT_EQ(preset.videoCodec, nullptr);
  EXPECT_EQ(preset.record.videoCodec.str(), QStringLiteral("VC_nothing"));
  EXPECT_EQ(preset.record.width, 640);
  EXPECT_EQ(preset.record.height, 360);
  ASSERT_NE(preset.audioCodec, nullptr);
  EXPECT_EQ(preset.audioCodec->key, QStringLiteral("AC_ac3"));
  EXPECT_EQ(preset.record.audioBitRate, 192000);
}

TEST_F(MediaFormatsFile, ProfilesAndEncoderPresetsAreNotStored)
{
  CMediaFormatCatalog first;
  first.Load(m_folder.path());
  // Confirms that the built-in presets do carry these values; without that, finding them empty
  // after the reload would prove nothing.
  ASSERT_EQ(Preset(Format(first, "VF_webm"), "VP8 - 360p").record.videoEncoderPreset.str(),
            QStringLiteral("libvpx-360p"));
  ASSERT_EQ(Preset(Format(first, "VF_mp4"), "H.264 - HD 720p").record.videoProfile.str(), QStringLiteral("main"));
  first.Save();

  auto catalog = LoadCatalog();
  EXPECT_TRUE(Preset(Format(*catalog, "VF_webm"), "VP8 - 360p").record.videoEncoderPreset.isEmpty());
  EXPECT_TRUE(Preset(Format(*catalog, "VF_mp4"), "H.264 - HD 720p").record.videoProfile.isEmpty());
  // The codec's default profile still applies when the preset is resolved.
  const CMediaFormat& android = Format(*catalog, "VF_Android");
  MediaPresetRecord resolved;
  android.ResolvePreset(resolved, Preset(android, "H.264 - 360p"), nullptr, nullptr);
  EXPECT_EQ(resolved.videoProfile.str(), QStringLiteral("main"));
}

TEST_F(MediaFormatsFile, SaveOnlyWhenThereIsSomethingToWrite)
{
  CMediaFormatCatalog empty;
  empty.modified = 1;
  empty.filePath = FilePath();
  // A path and a set modified flag are not enough: without categories there is nothing to write.
  EXPECT_EQ(empty.Save(), 1);  // no categories

  CMediaFormatCatalog noPath;
  // An empty folder path still gives a filled, modified catalogue, but Save has no place to write
  // it and answers 1, not -1.
  noPath.Load(QString());
  EXPECT_EQ(noPath.modified, 1);
  EXPECT_EQ(noPath.Save(), 1);
  EXPECT_FALSE(QFile::exists(FilePath()));

  // Save does not create missing folders. This is a real failure, hence -1.
  CMediaFormatCatalog missingFolder;
  missingFolder.Load(QDir(m_folder.path()).filePath(QStringLiteral("no/such/folder")));
  EXPECT_EQ(missingFolder.Save(), -1);
  EXPECT_EQ(missingFolder.modified, 1);  // the next save tries again
}

TEST_F(MediaFormatsFile, SaveReplacesTheFileInsteadOfRewritingIt)
{
  CMediaFormatCatalog catalog;
  catalog.Load(m_folder.path());
  ASSERT_EQ(catalog.Save(), 0);
  const QByteArray before = ReadBytes();
  // A second name for the old file keeps seeing the old bytes only when the
  // new document went to a new file that was renamed over the old one.
  const QString oldName = QDir(m_folder.path()).filePath(QStringLiteral("old.xml"));
  // The hard link gives the old file a second name. Rewriting in place would change the bytes seen
  // through both names, and the comparison with before would fail.
  ASSERT_EQ(::link(QFile::encodeName(FilePath()).constData(), QFile::encodeName(oldName).constData()), 0);
  Format(catalog, "VF_mkv").flags |= MEDIA_HIDDEN;
  ASSERT_EQ(catalog.Save(), 0);
  QFile old(oldName);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), before);
  EXPECT_NE(ReadBytes(), before);
  // The two files are the catalogue and old.xml.
  EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files).size(), 2);  // no temporary copy left behind
}

namespace {

// Collects what the catalogue logs while it lives.
class CapturedWarnings final {
 public:
  CapturedWarnings()
  {
    // The handler is a plain function pointer, so its lambda cannot capture this and reaches the
    // lines through a static pointer. That allows one live instance at a time: a second would
    // redirect the lines to itself and clear the pointer when destroyed. The pointer is set before
    // the handler is installed, so no message finds it unset.
    s_lines = &m_lines;
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      // Debug messages rank below QtWarningMsg and are dropped. What is collected is not passed on
      // to the previous handler, so it does not appear in the test output.
      if (type >= QtWarningMsg && s_lines)
        *s_lines << text;
    });
  }
  ~CapturedWarnings()
  {
    // The old handler goes back first, so that later messages no longer come here once m_lines is
    // gone.
    qInstallMessageHandler(m_previous);
    s_lines = nullptr;
  }
  const QStringList& Lines() const { return m_lines; }

 private:
  static inline QStringList* s_lines = nullptr;
  QStringList m_lines;
  QtMessageHandler m_previous;
};

TEST_F(MediaFormatsFile, AFileThatCannotBeUsedIsKeptBeforeItIsReplaced)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  const QByteArray firstRun = ReadBytes();
  doc.child("MediaFormats").attribute("Version").set_value("9.9.9");
  std::ostringstream otherVersion;
  doc.save(otherVersion, "\t");
  QByteArray noise(3000, '\0');
  // A fixed formula instead of random numbers, so that a failure can be repeated with the same
  // bytes.
  for (int i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<char>((i * 7919 + 13) % 251);

  struct Case {
    const char* what;
    QByteArray content;
    const char* reason;
  } cases[] = {
      {"truncated", firstRun.left(firstRun.size() / 2), "cannot be read"},
      {"random bytes", noise, "cannot be read"},
      {"other version", QByteArray::fromStdString(otherVersion.str()), "is of another version"},
  };
  const QString backup = FilePath() + QStringLiteral(".bak");
  // The cases share one folder, so from the second case on a backup already exists and has to be
  // replaced by the newer unusable file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(c.content);
    CapturedWarnings warnings;
    auto catalog = LoadCatalog();
    ASSERT_EQ(catalog->Save(), 0);
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), c.content);
    ASSERT_EQ(warnings.Lines().size(), 1) << warnings.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.Lines().first().contains(QString::fromLatin1(c.reason)));
    EXPECT_TRUE(warnings.Lines().first().endsWith(QStringLiteral("MediaFormats.xml.bak")));
    // The file written now is read back, and the next save keeps the copy as it is.
    auto reloaded = LoadCatalog();
    EXPECT_EQ(reloaded->modified, 0);
    // Forces a save over a file that was read without trouble. Such a file must not be backed up,
    // or it would overwrite the one copy of the unusable content.
    reloaded->modified = 1;
    ASSERT_EQ(reloaded->Save(), 0);
    QFile again(backup);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), c.content);
    EXPECT_EQ(warnings.Lines().size(), 1);
  }
}

// Skipping Loud gives two lines: it was element 0 and also the default, so a second line names the
// preset that takes over. The mp4 default is element 0, which is intact, so MinePreset gives one
// line.
TEST_F(MediaFormatsFile, ASkippedPresetIsNamedWithItsReason)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  PresetNode(doc, "MFC_Video", "VF_mp4", 1).attribute("Name").set_value("MinePreset");
  PresetNode(doc, "MFC_Video", "VF_mp4", 1).child("Video").attribute("Codec").set_value("VC_x");
  PresetNode(doc, "MFC_Audio", "AF_mp3", 0).attribute("Name").set_value("Loud");
  PresetNode(doc, "MFC_Audio", "AF_mp3", 0).child("Audio").attribute("Codec").set_value("AC_y");
  WriteDocument(doc);
  CapturedWarnings warnings;
  LoadCatalog();
  EXPECT_EQ(warnings.Lines(),
            (QStringList{QStringLiteral("preset MinePreset of VF_mp4 skipped: unknown video codec VC_x"),
                         QStringLiteral("preset Loud of AF_mp3 skipped: unknown audio codec AC_y"),
                         QStringLiteral("default preset Loud of AF_mp3 skipped: Low Quality is the default")}));
}

// DefaultPreset counts elements in the file, while defaultPresetIndex counts the presets that were
// kept. With default 2 and element 1 skipped, the list starts P0, P2, so the index has to become 1
// to still mean P2.
TEST_F(MediaFormatsFile, TheDefaultPresetIsTheOneTheFileNamesWhateverIsSkipped)
{
  // Presets of AF_mp3 in the file, by element: 0 "P0", 1 "P1", 2 "P2", 3 "P3".
  struct Case {
    const char* what;
    int defaultInFile;
    std::vector<int> spoiled;  // elements given an unknown codec
    const char* defaultName;   // what the format's default preset is called after reading
    int warnings;
  } cases[] = {
      {"a skipped preset before the default", 2, {1}, "P2", 1},
      {"two skipped before it", 3, {0, 2}, "P3", 2},
      {"a skipped preset after the default", 1, {2}, "P1", 1},
      {"the default itself skipped", 2, {2}, "P0", 2},
      {"nothing skipped", 2, {}, "P2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the edited file of the previous case would be loaded as a good one, and the
    // Save inside WriteFirstRunFile would answer 1 and fail its check.
    QFile::remove(FilePath());
    pugi::xml_document doc;
    WriteFirstRunFile(doc);
    FormatNode(doc, "MFC_Audio", "AF_mp3").attribute("DefaultPreset").set_value(c.defaultInFile);
    for (int i = 0; i < 4; ++i)
      PresetNode(doc, "MFC_Audio", "AF_mp3", i).attribute("Name").set_value(("P" + std::to_string(i)).c_str());
    for (int i : c.spoiled)
      PresetNode(doc, "MFC_Audio", "AF_mp3", i).child("Audio").attribute("Codec").set_value("AC_gone");
    WriteDocument(doc);
    CapturedWarnings warnings;
    auto catalog = LoadCatalog();
    const CMediaFormat& mp3 = Format(*catalog, "AF_mp3");
    // These two stop the test before a bad index is used on the vector below.
    ASSERT_GE(mp3.defaultPresetIndex, 0);
    ASSERT_LT(mp3.defaultPresetIndex, static_cast<int>(mp3.presets.size()));
    EXPECT_EQ(mp3.presets[mp3.defaultPresetIndex]->record.name.str(), QString::fromLatin1(c.defaultName));
    EXPECT_EQ(warnings.Lines().size(), c.warnings) << warnings.Lines().join(QLatin1Char('\n')).toStdString();
  }
}

TEST_F(MediaFormatsFile, APresetWithoutItsStreamPartIsNamedWithItsReason)
{
  pugi::xml_document doc;
  WriteFirstRunFile(doc);
  PresetNode(doc, "MFC_Video", "VF_mp4", 1).attribute("Name").set_value("NoPicture");
  PresetNode(doc, "MFC_Video", "VF_mp4", 1).remove_child("Video");
  PresetNode(doc, "MFC_Video", "VF_mp4", 2).attribute("Name").set_value("BadSize");
  PresetNode(doc, "MFC_Video", "VF_mp4", 2).child("Video").attribute("Resolution").set_value("-1x480");
  PresetNode(doc, "MFC_Audio", "AF_mp3", 1).attribute("Name").set_value("Silent");
  PresetNode(doc, "MFC_Audio", "AF_mp3", 1).remove_child("Audio");
  // Makes the preset without audio the default as well, which adds the fourth line; the default
  // then falls to Auto, the first preset kept.
  FormatNode(doc, "MFC_Audio", "AF_mp3").attribute("DefaultPreset").set_value(1);
  WriteDocument(doc);
  CapturedWarnings warnings;
  LoadCatalog();
  // Joined into one string, so the comparison fixes the number and order of the lines as well as
  // their text.
  EXPECT_EQ(warnings.Lines().join(QLatin1Char('\n')).toStdString(),
            "preset NoPicture of VF_mp4 skipped: no video settings\n"
            "preset BadSize of VF_mp4 skipped: invalid frame size or rate\n"
            "preset Silent of AF_mp3 skipped: no audio settings\n"
            "default preset Silent of AF_mp3 skipped: Auto is the default");
}

}  // namespace
