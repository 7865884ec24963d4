#include "BuiltInCopyFixture.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "catalog/MediaPreset.h"
#include "catalog/MediaTypes.h"
#include "support/FileBytes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace tessaly::test;

namespace {

// How two outputs of a container are compared: ffmpeg draws some
// identifiers anew on every run, and checksums cover them.
enum class Drawn { None, OggSerials, MatroskaIds };

// Ogg pages with their serial numbers and checksums cleared.
QByteArray WithoutSerials(QByteArray bytes)
{
  qsizetype at = 0;
  while (at + 27 <= bytes.size() && bytes.mid(at, 4) == "OggS") {
    const int segments = static_cast<uchar>(bytes[at + 26]);
    qsizetype body = 0;
    for (int i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
      body += static_cast<uchar>(bytes[at + 27 + i]);
    for (int i = 14; i < 18; ++i)
      bytes[at + i] = 0;
    for (int i = 22; i < 26; ++i)
      bytes[at + i] = 0;
    at += 27 + segments + body;
  }
  EXPECT_EQ(at, bytes.size()) << "not whole Ogg pages";
  return bytes;
}

// Clears, in both files, the segment and track identifiers and the checksums
// wherever either file has one: a field found in one file only is cleared in
// both, so that bytes that happen to look like one cannot fail the comparison.
void ClearMatroskaIds(QByteArray& a, QByteArray& b)
{
  const struct {
    QByteArray mark;  // element id and size
    int size;
  } fields[] = {
      {QByteArray("\x73\xA4\x90", 3), 16},  // the segment's
      {QByteArray("\x73\xC5\x88", 3), 8},   // a track's
      {QByteArray("\x63\xC5\x88", 3), 8},   // a tag's track
      {QByteArray("\xBF\x84", 2), 4},       // a checksum
  };
  for (const auto& field : fields) {
    std::vector<qsizetype> found;
    for (const QByteArray* bytes : {&a, &b})
      for (qsizetype at = bytes->indexOf(field.mark); at >= 0; at = bytes->indexOf(field.mark, at + 1))
        found.push_back(at + field.mark.size());
    for (QByteArray* bytes : {&a, &b})
      for (const qsizetype at : found)
        for (qsizetype i = at; i < at + field.size && i < bytes->size(); ++i)
          (*bytes)[i] = 0;
  }
}

// Sets the format's Custom preset to keep the input's quality with these
// codecs (keys; none: the format's own), as a user sets it to copy.
void KeepQuality(CMediaFormat& format, const char* videoCodec, const char* audioCodec)
{
  MediaPresetRecord record;
  record.flags = format.customPreset->record.flags;
  record.name = format.customPreset->record.name;
  record.videoFlags = record.audioFlags = STREAM_SAME_QUALITY;
  record.videoCodec = *videoCodec ? QString::fromLatin1(videoCodec) : format.customPreset->record.videoCodec.str();
  record.audioCodec = QString::fromLatin1(audioCodec);
  format.InitPreset(*format.customPreset, record);
}

class BuiltInCopyFormatsTest : public CopyRunnerTest {
 protected:
  void SetUp() override
  {
    CopyRunnerTest::SetUp();
    m_catalog.Load(QString());
    catalog = &m_catalog;
  }

  CMediaFormat& Format(const char* key) { return *m_catalog.FindFormat(QString::fromLatin1(key)); }

  // Inputs of one codec or two, made from lavfi sources: a playlist of
  // MPEG-TS segments (NAME/list.m3u8) or, for codecs a playlist rarely holds,
  // a single file (NAME.mka, NAME.mkv). MP3 beside video has the rate FLV takes.
  QString MakeInput(const QString& name)
  {
    if (const auto made = m_made.find(name); made != m_made.end())
      return made->second;
    const QString folder = dir.filePath(QStringLiteral("made"));
    QDir().mkpath(folder + QLatin1Char('/') + name);
    const QStringList audio{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4")};
    const QStringList video{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("testsrc2=size=320x240:rate=25:duration=4")};
    const QStringList playlist{QStringLiteral("-f"),
                               QStringLiteral("hls"),
                               QStringLiteral("-hls_time"),
                               QStringLiteral("1"),
                               QStringLiteral("-hls_list_size"),
                               QStringLiteral("0"),
                               QStringLiteral("-hls_playlist_type"),
                               QStringLiteral("vod"),
                               name + QStringLiteral("/list.m3u8")};
    const struct {
      const char* name;
      QStringList arguments;
      QString output;
    } inputs[] = {
        {"aac", audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")} + playlist,
         name + QStringLiteral("/list.m3u8")},
        {"mp3", audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")} + playlist,
         name + QStringLiteral("/list.m3u8")},
        {"ac3", audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("ac3")} + playlist,
         name + QStringLiteral("/list.m3u8")},
        {"mp2", audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("mp2")} + playlist,
         name + QStringLiteral("/list.m3u8")},
        {"opus", audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("libopus")} + playlist,
         name + QStringLiteral("/list.m3u8")},
        {"h264mp3",
         video + audio +
             QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                         QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                         QStringLiteral("libmp3lame"), QStringLiteral("-ar"), QStringLiteral("44100")} +
             playlist,
         name + QStringLiteral("/list.m3u8")},
        {"flac", audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("flac.mka")},
         QStringLiteral("flac.mka")},
        {"vorbis",
         audio + QStringList{QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("vorbis.mka")},
         QStringLiteral("vorbis.mka")},
        {"vp8",
         video + audio +
             QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-deadline"),
                         QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"),
                         QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-c:a"),
                         QStringLiteral("libvorbis"), QStringLiteral("vp8.mkv")},
         QStringLiteral("vp8.mkv")},
    };
    for (const auto& input : inputs) {
      if (name != QLatin1String(input.name))
        continue;
      const QStringList quiet{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                              QStringLiteral("-y")};
      EXPECT_TRUE(RunTool(GetMediaTools().encoderPath, quiet + input.arguments, folder)) << input.name;
      return m_made[name] = folder + QLatin1Char('/') + input.output;
    }
    ADD_FAILURE() << "no input " << name.toStdString();
    return {};
  }

 private:
  CMediaFormatCatalog m_catalog;
  std::map<QString, QString> m_made;
};

}  // namespace

// Every container a copy of the catalogue's formats writes built in gets the
// bytes ffmpeg's copy writes, with the same options: the muxer's defaults, the
// bitstream filters it inserts, its encoder tag. Ogg and Matroska are compared
// but for the identifiers ffmpeg draws anew on each run.
TEST_F(BuiltInCopyFormatsTest, WritesTheBytesTheEncodersCopyWrites)
{
  const QString av = FixturePath(QStringLiteral("hls/playlist.m3u8"));
  const struct {
    const char* input;  // made here, or else the fixture playlist of H.264 and AAC
    const char* format;
    const char* audio;  // with a video codec: the Custom preset set to copy them; none: the default preset
    const char* video;
    Drawn drawn;
  } cases[] = {
      {"aac", "AF_m4a", nullptr, nullptr, Drawn::None},
      {"aac", "AF_aac", nullptr, nullptr, Drawn::None},
      {"aac", "AF_mka", nullptr, nullptr, Drawn::MatroskaIds},
      {"mp3", "AF_mp3", nullptr, nullptr, Drawn::None},
      {"ac3", "AF_ac3", nullptr, nullptr, Drawn::None},
      {"mp2", "AF_mp2", nullptr, nullptr, Drawn::None},
      {"flac", "AF_flac", nullptr, nullptr, Drawn::None},
      {"vorbis", "AF_ogg", nullptr, nullptr, Drawn::OggSerials},
      {"vorbis", "VF_ogv", nullptr, nullptr, Drawn::OggSerials},
      {"opus", "AF_opus", nullptr, nullptr, Drawn::OggSerials},
      {"vp8", "VF_webm", nullptr, nullptr, Drawn::MatroskaIds},
      {"flac", "AF_ogg", "AC_flac", "", Drawn::OggSerials},
      {"mp3", "VF_mpeg1", "AC_libmp3lame", "", Drawn::None},
      {"mp3", "VF_wmv", "AC_libmp3lame", "", Drawn::None},
      {"mp3", "VF_nut", "AC_libmp3lame", "", Drawn::None},
      {"ac3", "VF_vob", "AC_ac3.DVD", "", Drawn::None},
      {"", "VF_flv", "AC_aac", "VC_libx264", Drawn::None},
      {"", "VF_avi", "AC_aac", "VC_libx264", Drawn::None},
      {"", "VF_3gp", "AC_aac.3gp", "VC_libx264.3gp", Drawn::None},
      {"", "VF_3g2", "AC_aac.3g2", "VC_libx264.3g2", Drawn::None},
      {"", "VF_f4v", nullptr, nullptr, Drawn::None},
      {"h264mp3", "VF_avi", "AC_libmp3lame", "VC_libx264", Drawn::None},
      {"h264mp3", "VF_flv", "AC_libmp3lame.flv", "VC_libx264", Drawn::None},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.format);
    ++n;
    const QString input = *c.input ? MakeInput(QString::fromLatin1(c.input)) : av;
    const char* preset = "";
    if (c.audio) {
      KeepQuality(Format(c.format), c.video, c.audio);
      preset = "Custom";
    }
    const QString builtIn = Convert(input, c.format, true, QStringLiteral("built-in-%1").arg(n), preset);
    const QString encoder = Convert(input, c.format, false, QStringLiteral("encoder-%1").arg(n), preset);
    ASSERT_TRUE(QFileInfo(builtIn).isFile());
    ASSERT_TRUE(QFileInfo(encoder).isFile());
    QByteArray ours = ReadBytes(builtIn);
    QByteArray theirs = ReadBytes(encoder);
    EXPECT_GT(ours.size(), 1000);
    if (c.drawn == Drawn::OggSerials) {
      ours = WithoutSerials(ours);
      theirs = WithoutSerials(theirs);
    } else if (c.drawn == Drawn::MatroskaIds) {
      ClearMatroskaIds(ours, theirs);
    }
    EXPECT_TRUE(ours == theirs) << ours.size() << " vs " << theirs.size();
  }
}
