/*
 * Checks how an ffmpeg encoder listing and muxer listing turn into sets of names, and how those
 * sets decide whether a job or a catalog preset can be written. Tool() parses two fixed listings,
 * so the verdicts on jobs and presets do not depend on the ffmpeg that is installed. The last test
 * queries the configured encoder and then reads the cached answer, in that order.
 */
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaPreset.h"
#include "engine/tools/EncoderCapabilities.h"
#include "engine/tools/MediaTools.h"
#include "media/EncodeJob.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The legend rows are shaped like entries: a parser that took "V..... = Video" for one would yield
// the name "=". The a64multi row also names a differently spelled codec in brackets, and the
// expected name is the one in the second column.
const char* const kEncoders = R"(Encoders:
 V..... = Video
 A..... = Audio
 ------
 V....D a64multi             Multicolor charset for Commodore 64 (codec a64_multi)
 V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)
 V....D h263                 H.263 / H.263-1996
 A....D aac                  AAC (Advanced Audio Coding)
)";

// One muxer row can carry several names: "matroska,webm" has to give two entries. The first two
// rows have a blank where the D flag would be, so the flags cannot be assumed to fill both
// columns.
const char* const kMuxers = R"(File formats:
 D. = Demuxing supported
 .E = Muxing supported
 --
  E 3gp             3GP (3GPP file format)
  E mp4             MP4 (MPEG-4 Part 14)
 DE matroska,webm   Matroska
)";

EncoderCapabilities Tool()
{
  EncoderCapabilities tool;
  // Parsing fills just the two sets, so the flag saying that the tool answered is set by hand.
  tool.known = true;
  tool.encoders = ParseEncoderList(QString::fromLatin1(kEncoders));
  tool.muxers = ParseMuxerList(QString::fromLatin1(kMuxers));
  return tool;
}

}  // namespace

TEST(EncoderCapabilities, ListingsGiveTheNames)
{
  EXPECT_EQ(ParseEncoderList(QString::fromLatin1(kEncoders)),
            (QSet<QString>{QStringLiteral("a64multi"), QStringLiteral("libx264"), QStringLiteral("h263"),
                           QStringLiteral("aac")}));
  EXPECT_EQ(ParseMuxerList(QString::fromLatin1(kMuxers)),
            (QSet<QString>{QStringLiteral("3gp"), QStringLiteral("mp4"), QStringLiteral("matroska"),
                           QStringLiteral("webm")}));
  // Not a listing (a stand-in, an error text): nothing.
  EXPECT_TRUE(ParseEncoderList(QStringLiteral("Unrecognized option 'encoders'.")).isEmpty());
  EXPECT_TRUE(ParseMuxerList(QString()).isEmpty());
}

TEST(EncoderCapabilities, JobsAndPresetsTheToolCannotWrite)
{
  const EncoderCapabilities tool = Tool();
  // Neither "copy" nor an empty field is looked up: "copy" is in no listing, yet the second row
  // expects no complaint. In the last row both codecs are listed, which leaves the container as
  // the one thing to report.
  const struct {
    const char* video;
    const char* audio;
    const char* container;
    const char* missing;
  } jobs[] = {
      {"libx264", "aac", "mp4", ""},
      {"copy", "copy", "mp4", ""},
      {"", "aac", "", ""},
      {"libx264", "libopencore_amrnb", "3gp", "this ffmpeg has no encoder 'libopencore_amrnb'"},
      {"libx264", "aac", "ipod", "this ffmpeg cannot write the container 'ipod'"},
  };
  for (const auto& c : jobs) {
    CEncodeJob job;
    job.videoCodec = QString::fromLatin1(c.video);
    job.audioCodec = QString::fromLatin1(c.audio);
    job.outputFormat = QString::fromLatin1(c.container);
    EXPECT_EQ(MissingForJob(job, tool), QString::fromLatin1(c.missing)) << c.video << " " << c.audio;
    // A tool that was never asked holds nothing against a job.
    EXPECT_EQ(MissingForJob(job, EncoderCapabilities{}), QString());
  }

  CMediaFormatCatalog catalog;
  ASSERT_EQ(catalog.Load(QString()), 0);
  const CMediaFormat* threeGp = catalog.FindFormat(QStringLiteral("VF_3gp"));
  ASSERT_NE(threeGp, nullptr);
  const CMediaPreset* preset = threeGp->FindPreset(QString());
  ASSERT_NE(preset, nullptr);
  // The container 3gp is in the parsed muxers, so the complaint has to come from the preset's
  // audio encoder. A substring is compared, which leaves the rest of the message free.
  EXPECT_TRUE(MissingForPreset(*threeGp, *preset, tool).contains(QStringLiteral("no encoder 'libopencore_amrnb'")))
      << MissingForPreset(*threeGp, *preset, tool).toStdString();
  EXPECT_EQ(MissingForPreset(*threeGp, *preset, EncoderCapabilities{}), QString());
}

TEST(EncoderCapabilities, TheRealToolIsAskedOnce)
{
  const QString path = GetMediaTools().encoderPath;
  ASSERT_FALSE(path.isEmpty());
  const EncoderCapabilities first = QueryEncoderCapabilities(path);
  ASSERT_TRUE(first.known);
  EXPECT_TRUE(first.encoders.contains(QStringLiteral("libx264")));
  EXPECT_TRUE(first.muxers.contains(QStringLiteral("mp4")));
  // Relies on the query above having stored its answer under this same path.
  EXPECT_EQ(CachedEncoderCapabilities(path).encoders, first.encoders);
  // Checked before the next line queries this path, so it shows what the cache gives for a path
  // nobody has asked about: an unknown result.
  EXPECT_FALSE(CachedEncoderCapabilities(QStringLiteral("/nowhere/ffmpeg")).known);
  EXPECT_FALSE(QueryEncoderCapabilities(QStringLiteral("/nowhere/ffmpeg")).known);
}
