/*
 * Pins the exact encoder command lines that tasks produce for given format and preset keys. Golden
 * probes a fixture, has DryRunJobs turn the task and the built-in catalogue into jobs, and renders
 * the last job with BuildEncoderArguments; the tests compare that text literally. A change in
 * option order, quoting or a preset's values therefore shows up as a failed comparison. Later
 * tests check the output kind derived from a format and the tasks that must yield no job at all.
 */
#include "catalog/MediaFormatCatalog.h"
#include "engine/task/ConvertTask.h"
#include "media/EncodeJob.h"
#include "support/DryRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using tessaly::test::FixturePath;

namespace {

// The built-in catalogue, without any user file.
const CMediaFormatCatalog& Catalog()
{
  // Loaded once, on first use, and never deleted, so references to it stay valid until the process
  // ends, even while other static objects are being destroyed.
  static CMediaFormatCatalog* catalog = [] {
    auto* c = new CMediaFormatCatalog;
    EXPECT_EQ(c->Load(QString()), 0);
    return c;
  }();
  return *catalog;
}

// The display form of the job a run would give the encoder, with the
// fixture folder written as FIX.
QString Golden(const char* input, const char* format, const char* preset, EncoderArguments* arguments = nullptr)
{
  CConvertTask task;
  task.options.formatKey = QString::fromLatin1(format);
  task.options.presetKey = QString::fromUtf8(preset);
  task.options.outputFolder = QStringLiteral("/out");
  // The input is probed before the jobs are built, because its streams shape the command: an audio
  // file gets -vn, and a file with two audio tracks gets -map options.
  EXPECT_EQ(task.ProbeInput(FixturePath(QString::fromLatin1(input)), nullptr), 0) << input;
  std::vector<CEncodeJob> jobs;
  QString failure;
  EXPECT_TRUE(tessaly::test::DryRunJobs(task, Catalog(), jobs, &failure)) << failure.toStdString();
  // Calling back() on an empty vector is undefined, so a failed dry run returns an empty string
  // and lets the caller's comparison fail instead.
  if (jobs.empty())
    return {};
  // If a task yields several jobs, only the last one is rendered.
  const EncoderArguments built = BuildEncoderArguments(jobs.back());
  if (arguments)
    *arguments = built;
  // The replacement works on a copy, so the display text handed out through arguments keeps the
  // real paths. The slash after FIX in the expected strings comes from the path itself.
  return QString(built.display).replace(FixturePath(QString()), QStringLiteral("FIX"));
}

// A playlist whose files all lie beside it gets the reader options that lift
// the tools' extension checks.
#define PLAYLIST_INPUT "-allowed_extensions ALL -extension_picky 0 -i \"FIX/hls/playlist.m3u8\""

}  // namespace

TEST(GoldenCommandLine, BuiltInPresetsOnThePlaylist)
{
  // An empty preset key picks the format's default settings. With the 720p preset the picture
  // keeps its 4:3 shape instead of being stretched to 1280: 720 * 4 / 3 = 960, hence 960x720. The
  // DVD preset sets a fixed 720x576 and no -aspect.
  const struct {
    const char* format;
    const char* preset;
    const char* display;
  } cases[] = {
      {"VF_mp4", "",
       PLAYLIST_INPUT " -codec:v libx264 -q:v 0 -codec:a aac -q:a 0 -f mp4 "
                      "-truncate 0 \"/out/[converting] playlist.mp4\" -y"},
      {"VF_mp4", "H.264 - HD 720p",
       PLAYLIST_INPUT " -codec:v libx264 -s 960x720 -aspect 4:3 -q:v 0 -profile:v \"main\" -codec:a aac -q:a 0 "
                      "-f mp4 -truncate 0 \"/out/[converting] playlist.mp4\" -y"},
      {"AF_mp3", "High Quality",
       PLAYLIST_INPUT " -vn -codec:a libmp3lame -b:a 256000 -f mp3 -truncate 0 \"/out/[converting] playlist.mp3\" -y"},
      {"VF_DVD", "PAL - High Quality",
       PLAYLIST_INPUT " -codec:v mpeg2video -s 720x576 -r 25/1 -b:v 7000000 -codec:a ac3 -ac 2 -ar 48000 "
                      "-b:a 192000 -f dvd -truncate 0 \"/out/[converting] playlist.vob\" -y"},
      {"VF_avi", "Xvid",
       PLAYLIST_INPUT " -codec:v libxvid -q:v 0 -codec:a libmp3lame -q:a 0 -f avi "
                      "-truncate 0 \"/out/[converting] playlist.avi\" -y"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Golden("hls/playlist.m3u8", c.format, c.preset), QString::fromUtf8(c.display))
        << c.format << " " << c.preset;
}

// HLS output keeps every segment in its playlist (list size 0).
TEST(GoldenCommandLine, HlsPresetsOnThePlaylist)
{
  // HLS output names two paths, the segment pattern and the playlist, and both carry the temporary
  // prefix. The Audio Only preset shows that one format can give either video or audio output,
  // depending on the preset.
  const struct {
    const char* format;
    const char* preset;
    const char* display;
  } cases[] = {
      {"VF_hls", "720p (HD)",
       PLAYLIST_INPUT
       " -codec:v libx264 -s 960x720 -aspect 4:3 -codec:a aac -hls_list_size 0 "
       "-hls_segment_filename \"/out/[converting] playlist-%04d.ts\" -f hls \"/out/[converting] playlist.m3u8\" -y"},
      {"VF_hls", "Audio Only",
       PLAYLIST_INPUT
       " -vn -codec:a aac -q:a 0 -hls_list_size 0 "
       "-hls_segment_filename \"/out/[converting] playlist-%04d.ts\" -f hls \"/out/[converting] playlist.m3u8\" -y"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Golden("hls/playlist.m3u8", c.format, c.preset), QString::fromUtf8(c.display))
        << c.format << " " << c.preset;
}

TEST(GoldenCommandLine, AudioInputAndTaskOptions)
{
  EXPECT_EQ(Golden("audio.mp3", "AF_mp3", "High Quality"),
            QStringLiteral("-i \"FIX/audio.mp3\" -vn -codec:a libmp3lame -b:a 256000 -f mp3 "
                           "-truncate 0 \"/out/[converting] audio.mp3\" -y"));
  // A video format fed with an audio file still works: the video part shrinks to -vn and no video
  // codec is named.
  EXPECT_EQ(Golden("audio.mp3", "VF_mp4", ""),
            QStringLiteral(
                "-i \"FIX/audio.mp3\" -vn -codec:a aac -q:a 0 -f mp4 -truncate 0 \"/out/[converting] audio.mp4\" -y"));

  // The argument list names each path once, unquoted.
  EncoderArguments arguments;
  // Only the argument list matters here, so the returned display text is dropped.
  Golden("hls/playlist.m3u8", "VF_avi", "Xvid", &arguments);
  // The entry after -i must equal the bare path. Quotes belong to the display form alone; inside a
  // list entry they would become part of the file name.
  EXPECT_EQ(arguments.arguments.at(arguments.arguments.indexOf(QStringLiteral("-i")) + 1),
            FixturePath(QStringLiteral("hls/playlist.m3u8")));
  // The output path is the last entry but one, because -y closes the list.
  EXPECT_EQ(arguments.arguments.at(arguments.arguments.size() - 2), QStringLiteral("/out/[converting] playlist.avi"));
}

// Stereo AAC, then 5.1 AC-3: containers that hold several audio tracks get
// both, each with options of its own; the others take the first.
TEST(GoldenCommandLine, EveryAudioTrackWhereTheContainerHoldsSeveral)
{
  // Once tracks are mapped explicitly, the video needs a -map of its own too. The codec and
  // quality options carry the output track number, as in -codec:a:0 and -codec:a:1, so each track
  // keeps its own settings.
  EXPECT_EQ(
      Golden("two_audio.ts", "VF_mp4", ""),
      QStringLiteral("-i \"FIX/two_audio.ts\" -map 0:0 -codec:v libx264 -q:v 0 -map 0:1 -codec:a:0 aac -q:a:0 0 "
                     "-map 0:2 -codec:a:1 aac -q:a:1 0 -f mp4 -truncate 0 \"/out/[converting] two_audio.mp4\" -y"));
  EXPECT_EQ(Golden("two_audio.ts", "VF_mkv", ""),
            QStringLiteral(
                "-i \"FIX/two_audio.ts\" -map 0:0 -codec:v libx264 -q:v 0 -map 0:1 -codec:a:0 aac -q:a:0 0 "
                "-map 0:2 -codec:a:1 aac -q:a:1 0 -f matroska -truncate 0 \"/out/[converting] two_audio.mkv\" -y"));
  // Only stream 0:1, the first audio track, is mapped, so the options need no track number.
  EXPECT_EQ(Golden("two_audio.ts", "AF_mp3", "High Quality"),
            QStringLiteral("-i \"FIX/two_audio.ts\" -vn -map 0:1 -codec:a libmp3lame -b:a 256000 -f mp3 "
                           "-truncate 0 \"/out/[converting] two_audio.mp3\" -y"));
}

TEST(GoldenCommandLine, OutputKindFromTheFormat)
{
  // Kind 1 stands for video output and 2 for audio. The vf_MP4 row shows that the key's letter
  // case does not matter, and the two VF_hls rows that the preset can decide the kind.
  const struct {
    const char* format;
    const char* preset;
    int kind;
  } cases[] = {
      {"VF_mp4", "", 1},           {"vf_MP4", "", 1},     {"AF_mp3", "", 2},
      {"VF_hls", "Audio Only", 2}, {"VF_hls", "Auto", 1}, {"VF_Apple", "", 1},
  };
  for (const auto& c : cases) {
    CConvertTask task;
    task.options.formatKey = QString::fromLatin1(c.format);
    task.options.presetKey = QString::fromLatin1(c.preset);
    EXPECT_EQ(task.GetOutputKindFromFormat(Catalog()), c.kind) << c.format << " " << c.preset;
    // Asked after the lookup, the task itself must report the same kind, with no catalogue at
    // hand.
    EXPECT_EQ(task.GetOutputKind(), c.kind);
  }
  CConvertTask unknown;
  // An unknown format leaves the kind as it was. The value is set to 2 beforehand so that a
  // fallback to video would be noticed.
  unknown.outputKind = 2;
  unknown.options.formatKey = QStringLiteral("VF_nothing");
  EXPECT_EQ(unknown.GetOutputKindFromFormat(Catalog()), 2);
}

TEST(GoldenCommandLine, UnknownFormatOrNoDestinationFails)
{
  CConvertTask task;
  ASSERT_EQ(task.ProbeInput(FixturePath(QStringLiteral("clip.mp4")), nullptr), 0);
  std::vector<CEncodeJob> jobs;
  task.options.formatKey = QStringLiteral("VF_nothing");
  // The destination is valid at this point, so the unknown format is the only reason to fail.
  // Below, the format is valid and the destination is empty.
  task.options.outputFolder = QStringLiteral("/out");
  EXPECT_FALSE(tessaly::test::DryRunJobs(task, Catalog(), jobs));
  EXPECT_TRUE(jobs.empty());
  task.options.formatKey = QStringLiteral("VF_mp4");
  task.options.outputFolder.clear();
  EXPECT_FALSE(tessaly::test::DryRunJobs(task, Catalog(), jobs));
  // Checked after each failure, since a caller that went on with a half-filled list would start
  // work on a rejected task.
  EXPECT_TRUE(jobs.empty());
}
