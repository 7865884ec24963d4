/*
 * Runs playlists from fixture folders through CPreparedPlaylist, ProbeMedia and the command-line
 * tool, and checks that the same playlist is accepted or refused with the same reason at each
 * level. Tests that need a changed playlist copy a folder into a temporary one, rewrite the text
 * or rename segments there, and leave the fixtures untouched. Accepted playlists are judged by
 * duration, streams and the tool options they get; the conversion tests go on to probe the written
 * file. The copy that Prepare makes lives only as long as its object, so it has to be read before
 * the object goes.
 */
#include "engine/hls/PreparedPlaylist.h"
#include "engine/process/MediaProbe.h"
#include "media/MediaInfo.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using tessaly::test::FixturePath;
using tessaly::test::WriteBytes;

// Copies a fixture playlist folder into `target` (created), returning the
// playlist's text so a test can rewrite it.
QString CopyFixtureFolder(const QString& fixtureFolder, const QString& target)
{
  // Creates missing parents too, which nested targets such as "outside/list" rely on.
  QDir().mkpath(target);
  const QDir source(FixturePath(fixtureFolder));
  for (const QString& name : source.entryList(QDir::Files))
    QFile::copy(source.filePath(name), target + QLatin1Char('/') + name);
  // Callers build the playlist's path on this folder path.
  return target;
}

// A file that cannot be opened gives an empty string, the same as an empty file; the checks on the
// content then fail in the test.
QString ReadText(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Turns the probe's microseconds into milliseconds: 4000000 gives 4000. A failed probe gives -1,
// far outside the tolerance around 4000, so one comparison covers both failure and a wrong length.
int64_t ProbeDurationMs(const QString& path)
{
  CMediaInfo info;
  if (ProbeMedia(info, path, nullptr) != 0)
    return -1;
  return info.duration / 1000;
}

}  // namespace

// Each row saves the same four segments under a playlist text or folder name that is awkward to
// read. The saved playlist must probe to its full 4 s, and the prepared copy must have an end tag
// and absolute segment paths.
TEST(PreparedPlaylist, PlaylistsThatFailAsSavedAreProbedThroughTheirCopy)
{
  QTemporaryDir root;
  struct Case {
    const char* name;
    const char* folder;
    std::function<QByteArray(const QString& folder, const QByteArray& original)> rewrite;
  } cases[] = {
      {"byte-order mark and CRLF", "bom",
       [](const QString&, const QByteArray& text) {
         // Every line end becomes CRLF, and the three bytes of the UTF-8 byte-order mark go in
         // front of the first tag.
         QByteArray crlf = text;
         crlf.replace("\n", "\r\n");
         return "\xEF\xBB\xBF" + crlf;
       }},
      {"folder name with # and ?", "odd #1 ?name", [](const QString&, const QByteArray& text) { return text; }},
      {"file:// URIs with percent-encoding", "with blank",
       [](const QString& folder, const QByteArray& text) {
         QByteArray out = text;
         // The slash is added before encoding so that the prefix can be joined directly to a
         // segment name, and the blank in the folder name comes out as %20. Matching "\nseg"
         // limits the change to names at the start of a line.
         const QByteArray prefix = QUrl::fromLocalFile(folder + QStringLiteral("/")).toEncoded();
         out.replace("\nseg", "\n" + prefix + "seg");
         return out;
       }},
      {"saved from a live stream", "live",
       [](const QString&, const QByteArray& text) {
         // Without these two tags the playlist looks as if it were still growing. The end tag
         // expected in the copy below must therefore come from Prepare in this row.
         QByteArray out = text;
         out.replace("#EXT-X-ENDLIST\n", "");
         out.replace("#EXT-X-PLAYLIST-TYPE:VOD\n", "");
         return out;
       }},
  };
  // Read from the fixture and not from a copy, so each row starts from the unchanged text.
  const QByteArray original = ReadText(FixturePath(QStringLiteral("hls/playlist.m3u8"))).toUtf8();
  for (const Case& c : cases) {
    const QString folder = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QString::fromUtf8(c.folder)));
    const QString playlist = folder + QStringLiteral("/playlist.m3u8");
    WriteBytes(playlist, c.rewrite(folder, original));
    // Probes the playlist as saved, not the copy made below.
    EXPECT_NEAR(ProbeDurationMs(playlist), 4000, 100) << c.name;

    CPreparedPlaylist prepared;
    ASSERT_EQ(prepared.Prepare(playlist), 0) << c.name << ": " << prepared.Error().toStdString();
    EXPECT_TRUE(prepared.IsSelfContained()) << c.name;
    const QString copy = ReadText(prepared.ToolInputPath());
    EXPECT_FALSE(copy.startsWith(QChar(0xFEFF))) << c.name;
    EXPECT_TRUE(copy.contains(QStringLiteral("#EXT-X-ENDLIST"))) << c.name;
    EXPECT_TRUE(
        copy.contains(QStringLiteral("\n") + QFileInfo(folder).canonicalFilePath() + QStringLiteral("/seg000.ts")) ||
        copy.contains(QStringLiteral("\n") + folder + QStringLiteral("/seg000.ts")))
        << c.name;
    EXPECT_EQ(prepared.SegmentFiles().size(), 4) << c.name;
  }
}

TEST(PreparedPlaylist, CopiesAreRemovedWithTheObject)
{
  // Declared outside the block so that the path outlives the object whose destructor removes the
  // file.
  QString copy;
  {
    CPreparedPlaylist prepared;
    ASSERT_EQ(prepared.Prepare(FixturePath(QStringLiteral("hls/playlist.m3u8"))), 0);
    copy = prepared.ToolInputPath();
    EXPECT_TRUE(QFileInfo::exists(copy));
  }
  EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST(PreparedPlaylist, MissingFilesAreNamedWithTheirCount)
{
  QTemporaryDir root;
  const QString folder = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QStringLiteral("gap")));
  QFile::remove(folder + QStringLiteral("/seg001.ts"));
  QFile::remove(folder + QStringLiteral("/seg003.ts"));
  CPreparedPlaylist prepared;
  EXPECT_EQ(prepared.Prepare(folder + QStringLiteral("/playlist.m3u8")), -1);
  EXPECT_EQ(prepared.Error(), QStringLiteral("segment missing: seg001.ts (2 of 4 missing)"));

  // ProbeMedia has to pass on the same text in failureDetail, so that its callers see the file
  // name too.
  CMediaInfo info;
  EXPECT_EQ(ProbeMedia(info, folder + QStringLiteral("/playlist.m3u8"), nullptr), -1);
  EXPECT_EQ(info.failureDetail, QStringLiteral("segment missing: seg001.ts (2 of 4 missing)"));

  const QString encrypted = CopyFixtureFolder(QStringLiteral("hls_enc"), root.filePath(QStringLiteral("enc")));
  QFile::remove(encrypted + QStringLiteral("/enc.key"));
  // A missing key is counted together with the segments but is introduced by its own word, "key"
  // instead of "segment".
  CPreparedPlaylist keyless;
  EXPECT_EQ(keyless.Prepare(encrypted + QStringLiteral("/list.m3u8")), -1);
  EXPECT_EQ(keyless.Error(), QStringLiteral("key missing: enc.key (1 of 5 missing)"));
}

// Two playlists whose files all lie in their own folder get the loosened options and probe in
// full. A third, whose key lies one folder up, gets none and cannot be probed.
TEST(PreparedPlaylist, ExtensionChecksAreLiftedOnlyForSelfContainedPlaylists)
{
  QTemporaryDir root;
  // Encrypted with a local key, and segments with a picture's extension.
  const QString encrypted = CopyFixtureFolder(QStringLiteral("hls_enc"), root.filePath(QStringLiteral("enc")));
  const QString renamed = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QStringLiteral("renamed")));
  QByteArray text = ReadText(renamed + QStringLiteral("/playlist.m3u8")).toUtf8();
  // Even numbers become .dat and odd ones .jpg: seg000.dat, seg001.jpg, seg002.dat, seg003.jpg.
  // File and playlist text change together, or Prepare would report the segment as missing.
  for (int i = 0; i < 4; ++i) {
    const QString from = QStringLiteral("seg00%1.ts").arg(i);
    const QString to = QStringLiteral("seg00%1.%2").arg(i).arg(i % 2 ? QStringLiteral("jpg") : QStringLiteral("dat"));
    QFile::rename(renamed + QLatin1Char('/') + from, renamed + QLatin1Char('/') + to);
    text.replace(from.toUtf8(), to.toUtf8());
  }
  WriteBytes(renamed + QStringLiteral("/playlist.m3u8"), text);

  for (const QString& playlist :
       {encrypted + QStringLiteral("/list.m3u8"), renamed + QStringLiteral("/playlist.m3u8")}) {
    CPreparedPlaylist prepared;
    ASSERT_EQ(prepared.Prepare(playlist), 0) << prepared.Error().toStdString();
    EXPECT_TRUE(prepared.IsSelfContained());
    // The argument only decides whether -extension_picky is added; the -allowed_extensions pair is
    // given either way.
    EXPECT_EQ(prepared.InputOptions(true), (QStringList{QStringLiteral("-allowed_extensions"), QStringLiteral("ALL"),
                                                        QStringLiteral("-extension_picky"), QStringLiteral("0")}));
    EXPECT_EQ(prepared.InputOptions(false),
              (QStringList{QStringLiteral("-allowed_extensions"), QStringLiteral("ALL")}));
    EXPECT_NEAR(ProbeDurationMs(playlist), 4000, 100) << playlist.toStdString();
  }

  // A key outside the playlist's folder keeps the tools' default restrictions,
  // so the tools refuse it.
  const QString outside = CopyFixtureFolder(QStringLiteral("hls_enc"), root.filePath(QStringLiteral("outside/list")));
  // Moves the key from outside/list to outside, which is where "../outside.key" leads from the
  // playlist.
  QFile::rename(outside + QStringLiteral("/enc.key"), root.filePath(QStringLiteral("outside/outside.key")));
  text = ReadText(outside + QStringLiteral("/list.m3u8")).toUtf8();
  text.replace("URI=\"enc.key\"", "URI=\"../outside.key\"");
  WriteBytes(outside + QStringLiteral("/list.m3u8"), text);
  CPreparedPlaylist prepared;
  // Preparing still succeeds, since the key exists. Its place changes only the self-contained
  // state and, through it, the options.
  ASSERT_EQ(prepared.Prepare(outside + QStringLiteral("/list.m3u8")), 0);
  EXPECT_FALSE(prepared.IsSelfContained());
  EXPECT_TRUE(prepared.InputOptions(true).isEmpty());
  EXPECT_EQ(ProbeDurationMs(outside + QStringLiteral("/list.m3u8")), -1);
}

// Both variants stay listed in the playlist's details, but the streams come from the chosen one
// alone: one video stream, 320 wide, and one audio stream.
TEST(PreparedPlaylist, MasterPlaylistKeepsOnlyTheLargestVariant)
{
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, FixturePath(QStringLiteral("hls_master/master.m3u8")), nullptr), 0);
  ASSERT_EQ(info.playlist.variants.size(), 2u);
  EXPECT_TRUE(info.playlist.variants[0].chosen);
  EXPECT_EQ(info.playlist.variants[1].height, 120);
  ASSERT_EQ(info.videoStreams.size(), 1u);
  ASSERT_EQ(info.audioStreams.size(), 1u);
  EXPECT_EQ(info.videoStreams[0]->width, 320);
  // The duration is in microseconds: 4 s, give or take 0.1 s.
  EXPECT_NEAR(static_cast<double>(info.duration), 4e6, 1e5);
}

// The playlist without a discontinuity is the counter-check. Each probe fills its own CMediaInfo,
// so no flag can carry over from the one before.
TEST(PreparedPlaylist, DiscontinuityIsReported)
{
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, FixturePath(QStringLiteral("hls_disc/list.m3u8")), nullptr), 0);
  EXPECT_TRUE(info.playlist.isPlaylist);
  EXPECT_TRUE(info.playlist.hasDiscontinuity);
  CMediaInfo plain;
  ASSERT_EQ(ProbeMedia(plain, FixturePath(QStringLiteral("hls/playlist.m3u8")), nullptr), 0);
  EXPECT_FALSE(plain.playlist.hasDiscontinuity);
  CMediaInfo fmp4;
  ASSERT_EQ(ProbeMedia(fmp4, FixturePath(QStringLiteral("hls_fmp4/list.m3u8")), nullptr), 0);
  EXPECT_EQ(fmp4.playlist.fileCount, 5);
}

// A missing segment must reach the user as exit code 1 and a reason on standard error; a sound
// master playlist gives exit code 0 and its variants on standard output.
TEST(PreparedPlaylist, CommandLineProbeNamesTheMissingSegment)
{
  QTemporaryDir root;
  const QString folder = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QStringLiteral("gap")));
  QFile::remove(folder + QStringLiteral("/seg002.ts"));
  QProcess cli;
  cli.start(tessaly::test::CliPath(), {QStringLiteral("probe"), folder + QStringLiteral("/playlist.m3u8")});
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 1);
  EXPECT_TRUE(cli.readAllStandardError().contains("segment missing: seg002.ts (1 of 4 missing)"));

  // The same QProcess can be started again because the first run has finished.
  cli.start(tessaly::test::CliPath(), {QStringLiteral("probe"), FixturePath(QStringLiteral("hls_master/master.m3u8"))});
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0);
  const QByteArray out = cli.readAllStandardOutput();
  // The star marks the chosen variant; the other is indented by four blanks instead.
  EXPECT_TRUE(out.contains("* 320 x 240")) << out.toStdString();
  EXPECT_TRUE(out.contains("    160 x 120")) << out.toStdString();
}

namespace {

// exitCode keeps -1 when the tool did not start or did not finish in time. Tests compare with 0 or
// 1, so neither kind of expectation can pass by accident.
struct CliResult {
  int exitCode = -1;
  QString out;
  QString err;
};

CliResult ConvertWithCli(const QString& input, const QString& outputFolder, const QStringList& extra = {})
{
  QProcess cli;
  // A tool that tried to ask something would read an end of file at once instead of waiting for an
  // answer until the timeout.
  cli.setStandardInputFile(QProcess::nullDevice());
  // Arguments go over as a list without a shell, so blanks, # and ? in a path need no quoting. The
  // input comes last, after the options.
  cli.start(tessaly::test::CliPath(), QStringList{QStringLiteral("convert"), QStringLiteral("--output"), outputFolder,
                                                  QStringLiteral("--overwrite"), QStringLiteral("overwrite")} +
                                          extra + QStringList{input});
  CliResult result;
  // On this early return the QProcess destructor kills a tool that is still running.
  if (!cli.waitForFinished(120000))
    return result;
  result.exitCode = cli.exitCode();
  result.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
  result.err = QString::fromLocal8Bit(cli.readAllStandardError());
  return result;
}

// The distinct frame sizes of a file's first video stream.
QStringList FrameSizes(const QString& path)
{
  // ffprobe is looked up by name on the PATH. If it cannot run, the output is empty and so is the
  // list, which fails a comparison with an expected size.
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
               QStringLiteral("-show_entries"), QStringLiteral("frame=width,height"), QStringLiteral("-of"),
               QStringLiteral("csv=p=0"), path});
  probe.waitForFinished(60000);
  QStringList sizes;
  // One line per frame, such as "320,240". The loop takes a copy because trailing commas are cut
  // off it: "320,240," has to equal "320,240" or one size would count as two.
  for (QString line : QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    while (line.endsWith(QLatin1Char(',')))  // some frames carry an empty extra field
      line.chop(1);
    sizes << line;
  }
  // Removes repeats anywhere in the list, not just neighbours, so a size that comes back later is
  // still listed once.
  sizes.removeDuplicates();
  return sizes;
}

}  // namespace

// Playlists as people have them on their disks convert to a whole file.
TEST(RealWorldPlaylists, ConvertToCompleteFiles)
{
  QTemporaryDir root;
  const QByteArray original = ReadText(FixturePath(QStringLiteral("hls/playlist.m3u8"))).toUtf8();
  // Builds one input: copies the sound folder under the given name, saves the rewritten playlist
  // in it and returns that playlist's path. Folder names must differ, as all of them share one
  // root.
  auto scenario = [&](const char* folderName, const std::function<QByteArray(const QString&)>& rewrite) {
    const QString folder = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QString::fromUtf8(folderName)));
    WriteBytes(folder + QStringLiteral("/playlist.m3u8"), rewrite(folder));
    return folder + QStringLiteral("/playlist.m3u8");
  };
  QStringList inputs{
      FixturePath(QStringLiteral("hls_enc/list.m3u8")),
      FixturePath(QStringLiteral("hls_fmp4/list.m3u8")),
      FixturePath(QStringLiteral("hls_master/master.m3u8")),
      scenario("bom", [&](const QString&) { return "\xEF\xBB\xBF" + original; }),
      scenario("odd #1 ?name", [&](const QString&) { return original; }),
      scenario("live", [&](const QString&) { return QByteArray(original).replace("#EXT-X-ENDLIST\n", ""); }),
      scenario("file uris",
               [&](const QString& folder) {
                 // replace() changes the array it is called on, so it works on a copy and leaves
                 // `original` whole for the other inputs.
                 return QByteArray(original).replace(
                     "\nseg", "\n" + QUrl::fromLocalFile(folder + QStringLiteral("/")).toEncoded() + "seg");
               }),
  };
  {
    // Segments named like pictures and data files.
    const QString folder = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QStringLiteral("renamed")));
    QByteArray text = original;
    // The last name has no extension at all, which an extension check must cope with as well.
    const char* names[] = {"seg000.jpg", "seg001.png", "seg002.txt", "seg003"};
    for (int i = 0; i < 4; ++i) {
      const QString from = QStringLiteral("seg00%1.ts").arg(i);
      QFile::rename(folder + QLatin1Char('/') + from, folder + QLatin1Char('/') + QString::fromLatin1(names[i]));
      text.replace(from.toUtf8(), names[i]);
    }
    WriteBytes(folder + QStringLiteral("/playlist.m3u8"), text);
    inputs << folder + QStringLiteral("/playlist.m3u8");
  }

  for (int i = 0; i < inputs.size(); ++i) {
    // A folder per input, since the check below expects to find exactly one file in it.
    const QString out = root.filePath(QStringLiteral("out%1").arg(i));
    const CliResult run = ConvertWithCli(inputs[i], out);
    ASSERT_EQ(run.exitCode, 0) << inputs[i].toStdString() << "\n" << run.out.toStdString() << run.err.toStdString();
    // H.264 and AAC are what the default preset asks for: both are copied.
    EXPECT_TRUE(run.out.contains(QStringLiteral("(video copied, audio copied)"))) << run.out.toStdString();
    const QStringList files = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << inputs[i].toStdString();
    CMediaInfo info;
    // An exit code of 0 does not prove a whole file, so the result is probed again for its length
    // and streams.
    ASSERT_EQ(ProbeMedia(info, QDir(out).filePath(files.first()), nullptr), 0) << inputs[i].toStdString();
    EXPECT_NEAR(info.duration / 1e6, 4.0, 0.1) << inputs[i].toStdString();
    ASSERT_EQ(info.videoStreams.size(), 1u) << inputs[i].toStdString();
    EXPECT_EQ(info.audioStreams.size(), 1u) << inputs[i].toStdString();
    EXPECT_EQ(info.videoStreams[0]->width, 320) << inputs[i].toStdString();
  }
}

// The picture size changes inside this playlist, so its streams are encoded and not copied, unlike
// in the conversions above.
TEST(RealWorldPlaylists, DiscontinuityIsEncodedToOneSize)
{
  QTemporaryDir root;
  const CliResult run = ConvertWithCli(FixturePath(QStringLiteral("hls_disc/list.m3u8")), root.path());
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("(video encoded, audio encoded)"))) << run.out.toStdString();
  const QString output = root.filePath(QStringLiteral("list.mp4"));
  CMediaInfo info;
  ASSERT_EQ(ProbeMedia(info, output, nullptr), 0);
  EXPECT_NEAR(info.duration / 1e6, 4.0, 0.1);
  // A list with this single entry means that every frame reported has this size, including those
  // from before and after the change.
  EXPECT_EQ(FrameSizes(output), QStringList{QStringLiteral("320,240")});
}

TEST(RealWorldPlaylists, MissingFilesAndForeignKeysFailWithAReason)
{
  QTemporaryDir root;
  const QString gap = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QStringLiteral("gap")));
  QFile::remove(gap + QStringLiteral("/seg001.ts"));
  // Shared by both runs, so the final check for an empty folder also covers the first one.
  const QString out = root.filePath(QStringLiteral("out"));
  const CliResult missing = ConvertWithCli(gap + QStringLiteral("/playlist.m3u8"), out);
  EXPECT_EQ(missing.exitCode, 1);
  // Both outputs are joined, which leaves open on which of them the reason appears.
  EXPECT_TRUE((missing.out + missing.err).contains(QStringLiteral("segment missing: seg001.ts (1 of 4 missing)")))
      << missing.out.toStdString() << missing.err.toStdString();

  // A key outside the playlist's folder keeps the tools' restrictions: refused.
  const QString outside = CopyFixtureFolder(QStringLiteral("hls_enc"), root.filePath(QStringLiteral("outside/list")));
  QFile::rename(outside + QStringLiteral("/enc.key"), root.filePath(QStringLiteral("outside/outside.key")));
  QByteArray text = ReadText(outside + QStringLiteral("/list.m3u8")).toUtf8();
  // replace() edits `text` in place and returns it, so the changed playlist is written in the same
  // statement.
  WriteBytes(outside + QStringLiteral("/list.m3u8"), text.replace("URI=\"enc.key\"", "URI=\"../outside.key\""));
  const CliResult foreign = ConvertWithCli(outside + QStringLiteral("/list.m3u8"), out);
  EXPECT_EQ(foreign.exitCode, 1);
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

// What stands before a colon can look like the scheme of a URL. The first half needs such a name
// to be taken as a file in the folder; the second needs a real https address to be refused.
TEST(PreparedPlaylist, ANameWithAColonIsAFileAndAnAddressIsNot)
{
  QTemporaryDir root;
  const QString folder = CopyFixtureFolder(QStringLiteral("hls"), root.filePath(QStringLiteral("colon")));
  // On a file system that allows no colon in names the rename fails, and the test stops here.
  ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/seg000.ts"), folder + QStringLiteral("/colon:a-seg0.ts")));
  QString text = ReadText(folder + QStringLiteral("/playlist.m3u8"));
  text.replace(QStringLiteral("seg000.ts"), QStringLiteral("colon:a-seg0.ts"));
  WriteBytes(folder + QStringLiteral("/playlist.m3u8"), text.toUtf8());
  CPreparedPlaylist prepared;
  EXPECT_EQ(prepared.Prepare(folder + QStringLiteral("/playlist.m3u8")), 0) << prepared.Error().toStdString();
  EXPECT_EQ(prepared.SegmentFiles().first(), folder + QStringLiteral("/colon:a-seg0.ts"));
  EXPECT_NEAR(ProbeDurationMs(folder + QStringLiteral("/playlist.m3u8")), 4000, 200);

  // Changes only the second entry. The reason must call it a remote URL, not a missing file.
  text.replace(QStringLiteral("seg001.ts"), QStringLiteral("https://127.0.0.1:9/seg001.ts"));
  WriteBytes(folder + QStringLiteral("/playlist.m3u8"), text.toUtf8());
  CPreparedPlaylist remote;
  EXPECT_EQ(remote.Prepare(folder + QStringLiteral("/playlist.m3u8")), -1);
  EXPECT_EQ(remote.Error(), QStringLiteral("segment is a remote URL: https://127.0.0.1:9/seg001.ts"));
}

// The discontinuity belongs to the segment that follows the change, index 2, and not to the one
// before it. Fragmented MP4 is marked on the segments themselves.
TEST(PreparedPlaylist, SegmentsCarryWhatTheirTagsSay)
{
  CPreparedPlaylist prepared;
  ASSERT_EQ(prepared.Prepare(FixturePath(QStringLiteral("hls_disc/list.m3u8"))), 0);
  const auto& segments = prepared.Segments();
  // Must hold before the indexed reads below, which would otherwise run past the end.
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_DOUBLE_EQ(segments[0].duration, 1.0);
  EXPECT_FALSE(segments[1].discontinuity);
  EXPECT_TRUE(segments[2].discontinuity);  // the first of the larger picture
  EXPECT_FALSE(segments[0].fragmented);
  CPreparedPlaylist fragments;
  ASSERT_EQ(fragments.Prepare(FixturePath(QStringLiteral("hls_fmp4/list.m3u8"))), 0);
  EXPECT_TRUE(fragments.Segments().front().fragmented);
}
