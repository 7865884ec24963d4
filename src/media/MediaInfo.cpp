/*
 * Turns a JSON probe report into a record of a media file's streams and sorts the file into a kind
 * and subtype. FillFromReport parses bytes and hands the tree to FillFromJson, which appends
 * streams to the record. Finalize must follow, because the per-type lists, the kind and the
 * subtype are worked out there and the Selected accessors read those lists. The record owns its
 * streams, while the lists hold plain pointers into them, so copying and resetting must keep the
 * two in step.
 */
#include "MediaInfo.h"

#include <QSet>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Reports are read defensively: a member of another type than expected reads
// as absent instead of throwing.
QString JsonString(const Json::Value& object, const char* name)
{
  // The const operator[] of jsoncpp may be used on an object or null value only, so other types
  // are turned away first. A missing member then reads as a null value and falls through to the
  // empty result.
  if (!object.isObject())
    return {};
  const Json::Value& value = object[name];
  if (value.isString())
    return QString::fromStdString(value.asString());
  // Numbers and booleans become text, so callers can parse a field the same way whether the report
  // quotes it or not.
  if (value.isNumeric() || value.isBool())
    return QString::fromStdString(value.asString());
  return {};
}

int JsonInt(const Json::Value& object, const char* name)
{
  if (!object.isObject())
    return 0;
  const Json::Value& value = object[name];
  if (value.isInt())
    return value.asInt();
  // Reached by numbers that don't fit an int or have a fraction: 3000000000 becomes 2147483647,
  // and 29.97 becomes 29.
  if (value.isNumeric()) {
    const double number = value.asDouble();
    return std::isfinite(number) ? static_cast<int>(std::clamp<double>(number, INT32_MIN, INT32_MAX)) : 0;
  }
  if (value.isString())
    return QString::fromStdString(value.asString()).toInt();
  return 0;
}

// Microseconds from a computed value: out-of-range values are clamped, not wrapped.
int64_t MicroFromDouble(double micro)
{
  // Converting a double outside int64_t's range is undefined behaviour, so the clamp has to come
  // before the cast.
  constexpr double kLimit = 4.0e18;  // beyond any real duration, well inside int64_t
  if (!std::isfinite(micro))
    return 0;
  return static_cast<int64_t>(std::clamp(micro, -kLimit, kLimit));
}

// Decimal seconds in a text ("12.345678") to microseconds, truncated.
int64_t SecondsTextToMicro(const QString& text)
{
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  if (!ok)
    return 0;
  return MicroFromDouble(seconds * 1000000.0);
}

// A numeric text to an int, clamped instead of wrapping.
int TextToInt(const QString& text)
{
  bool ok = false;
  // Parsing as 64 bits first lets a value such as 3000000000 be clamped to the int maximum; toInt
  // would reject it and give 0.
  const qlonglong value = text.toLongLong(&ok);
  if (!ok)
    return 0;
  return static_cast<int>(std::clamp<qlonglong>(value, INT32_MIN, INT32_MAX));
}

// Splits "30000/1001" into its two numbers. On failure num and den keep their old values, so a
// caller may ignore the result if its defaults will do. Zero and negative parts are accepted, as
// in "0/0", and callers that need positive numbers must check for them.
bool ReadRatio(const QString& text, int& num, int& den)
{
  if (text.isEmpty() || !text.contains(QLatin1Char('/')))
    return false;
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  bool numOk = false;
  bool denOk = false;
  const int n = text.left(slash).trimmed().toInt(&numOk);
  const int d = text.mid(slash + 1).trimmed().toInt(&denOk);
  if (!numOk || !denOk)
    return false;
  num = n;
  den = d;
  return true;
}

// "H:MM:SS.fraction" (hours and minutes optional) to microseconds.
int64_t DurationTagToMicro(const QString& text)
{
  // "00:01:02.5" splits into 0 hours, 1 minute and "02.5"; the seconds give 2 and the padded
  // fraction 500000, so the result is 62500000. Parts that aren't numbers count as 0.
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  if (parts.isEmpty() || parts.size() > 3)
    return 0;
  int64_t hours = 0, minutes = 0;
  if (parts.size() == 3) {
    hours = parts[0].toLongLong();
    minutes = parts[1].toLongLong();
  } else if (parts.size() == 2) {
    minutes = parts[0].toLongLong();
  }
  const QString& secondsText = parts.last();
  const qsizetype point = secondsText.indexOf(QLatin1Char('.'));
  const int64_t seconds = (point < 0 ? secondsText : secondsText.left(point)).toLongLong();
  int64_t micro = 0;
  if (point >= 0) {
    // The fraction is a decimal fraction of a second: keep its first six digits.
    QString fraction = secondsText.mid(point + 1).left(6);
    // Padding on the right gives each digit its decimal place: "5" must become 500000
    // microseconds, not 5.
    while (fraction.size() < 6)
      fraction += QLatin1Char('0');
    micro = fraction.toLongLong();
  }
  // The sum is done in double because large hour counts could overflow int64_t before
  // MicroFromDouble has a chance to clamp them.
  return MicroFromDouble(
      ((static_cast<double>(hours) * 60 + static_cast<double>(minutes)) * 60 + static_cast<double>(seconds)) *
          1000000.0 +
      static_cast<double>(micro));
}

const QSet<QString>& StillImageFormats()
{
  // Built on the first call and shared afterwards; C++ makes this initialization thread-safe.
  // "gif_pipe" belongs here, while plain "gif" is treated as animated by ClassifySubtype.
  static const QSet<QString> names = [] {
    QSet<QString> set;
    for (const char* name :
         {"image2",      "image2pipe",  "image2_alias_pix", "image2_brender_pix", "bmp_pipe",   "cri_pipe",
          "dds_pipe",    "dpx_pipe",    "exr_pipe",         "gem_pipe",           "gif_pipe",   "j2k_pipe",
          "jpeg_pipe",   "jpegls_pipe", "jpegxl_pipe",      "pam_pipe",           "pbm_pipe",   "pcx_pipe",
          "pfm_pipe",    "pgmyuv_pipe", "pgm_pipe",         "pgx_pipe",           "phm_pipe",   "photocd_pipe",
          "pictor_pipe", "png_pipe",    "ppm_pipe",         "psd_pipe",           "qdraw_pipe", "qoi_pipe",
          "sgi_pipe",    "svg_pipe",    "sunrast_pipe",     "tiff_pipe",          "vbn_pipe",   "webp_pipe",
          "xpm_pipe",    "xbm_pipe",    "xwd_pipe"})
      set.insert(QString::fromLatin1(name));
    return set;
  }();
  return names;
}

// Selection -2 (none) matches neither test and so ends at the final null, as does an index past
// the end.
const CMediaStreamInfo* Selected(const std::vector<CMediaStreamInfo*>& list, int selection)
{
  if (list.empty())
    return nullptr;
  if (selection == -1)
    return list.front();
  if (selection >= 0 && selection < static_cast<int>(list.size()))
    return list[selection];
  return nullptr;
}

}  // namespace

int CMediaStreamInfo::DisplayWidth() const
{
  if (sarNum <= 0 || sarDen <= 0 || sarNum == sarDen)
    return width;
  // Adding half the divisor rounds to the nearest pixel: 719 wide at 16/15 gives (11504 + 7) / 15
  // = 767, where plain division would give 766. The product is 64-bit because width times sarNum
  // can exceed an int.
  return static_cast<int>((static_cast<int64_t>(width) * sarNum + sarDen / 2) / sarDen);
}

CMediaInfo& CMediaInfo::operator=(const CMediaInfo& other)
{
  // Without this check, self-assignment would clear the very streams it is about to copy.
  if (this == &other)
    return *this;
  mediaKind = other.mediaKind;
  mediaSubtype = other.mediaSubtype;
  formatName = other.formatName;
  startTime = other.startTime;
  duration = other.duration;
  size = other.size;
  bitRate = other.bitRate;
  streamCount = other.streamCount;
  streams.clear();
  // Each stream is cloned, since unique_ptr can't be copied and the two records must not share
  // streams. Fields are copied by hand here, so a new member of the class needs a line of its own
  // in this operator.
  for (const auto& stream : other.streams)
    streams.push_back(std::make_unique<CMediaStreamInfo>(*stream));
  selectedVideo = other.selectedVideo;
  selectedAudio = other.selectedAudio;
  selectedSubtitle = other.selectedSubtitle;
  selectedCaption = other.selectedCaption;
  playlist = other.playlist;
  failureDetail = other.failureDetail;
  // Has to come after the streams and selections are copied: the other record's lists point at its
  // own streams, so these are built anew from the clones.
  BuildTypeLists();
  return *this;
}

void CMediaInfo::Reset()
{
  mediaKind = kMediaUnknown;
  mediaSubtype = kSubtypeNone;
  formatName.clear();
  startTime = 0;
  duration = 0;
  size = 0;
  bitRate = 0;
  streamCount = 0;
  playlist = PlaylistFacts();
  failureDetail.clear();
  // These lists point into streams, so they are emptied along with it; otherwise they would be
  // left with dangling pointers.
  videoStreams.clear();
  audioStreams.clear();
  subtitleStreams.clear();
  captionStreams.clear();
  streams.clear();
  selectedVideo = selectedAudio = selectedSubtitle = selectedCaption = -1;
}

void CMediaInfo::Finalize()
{
  // Goes first because ClassifyKind looks at the type lists.
  BuildTypeLists();
  ClassifyKind();
  ClassifySubtype();
}

// Starts from empty lists, so it can be run again whenever streams changes. A stream of another
// type still gets its position but joins no list.
void CMediaInfo::BuildTypeLists()
{
  videoStreams.clear();
  audioStreams.clear();
  subtitleStreams.clear();
  captionStreams.clear();
  for (size_t i = 0; i < streams.size(); ++i) {
    CMediaStreamInfo* stream = streams[i].get();
    stream->position = static_cast<int>(i);
    std::vector<CMediaStreamInfo*>* list = nullptr;
    switch (stream->type) {
      case kStreamVideo:
        list = &videoStreams;
        break;
      case kStreamAudio:
        list = &audioStreams;
        break;
      case kStreamSubtitle:
        list = &subtitleStreams;
        break;
      case kStreamCaptions:
        list = &captionStreams;
        break;
      default:
        break;
    }
    if (!list)
      continue;
    stream->typePosition = static_cast<int>(list->size());
    list->push_back(stream);
  }
  auto fix = [](int& selection, const std::vector<CMediaStreamInfo*>& list) {
    // The cast keeps the comparison signed; against an unsigned size, -1 and -2 would look huge
    // and a "none" choice would be lost. With two streams, selection 3 falls back to -1, while -2
    // stays unless the list is empty.
    if (list.empty() || selection >= static_cast<int>(list.size()))
      selection = -1;
  };
  fix(selectedVideo, videoStreams);
  fix(selectedAudio, audioStreams);
  fix(selectedSubtitle, subtitleStreams);
  fix(selectedCaption, captionStreams);
}

void CMediaInfo::ClassifyKind()
{
  // A kind that is already set is kept, so a reused record needs Reset before it can be classified
  // afresh. Otherwise video outranks audio, audio outranks subtitles, and captions come last.
  if (mediaKind != kMediaUnknown)
    return;
  if (!videoStreams.empty())
    mediaKind = kMediaVideo;
  else if (!audioStreams.empty())
    mediaKind = kMediaAudio;
  else if (!subtitleStreams.empty())
    mediaKind = kMediaSubtitle;
  else if (!captionStreams.empty())
    mediaKind = kMediaCaptions;
}

void CMediaInfo::ClassifySubtype()
{
  mediaSubtype = kSubtypeNone;
  // A subtype needs exactly one stream, and that a video one: a GIF image qualifies, but a picture
  // with a sound track stays kSubtypeNone. The size test also guards the front() call.
  if (streams.size() != 1 || streams.front()->type != kStreamVideo)
    return;
  if (formatName == QLatin1String("tty"))
    mediaSubtype = kSubtypeText;
  else if (formatName == QLatin1String("gif") || formatName == QLatin1String("apng"))
    mediaSubtype = kSubtypeAnimated;
  else if (StillImageFormats().contains(formatName))
    mediaSubtype = kSubtypeStillImage;
}

int CMediaInfo::FillFromReport(QByteArray report)
{
  // The parameter is a copy, so cutting it here leaves the caller's bytes alone.
  const qsizetype zero = report.indexOf('\0');
  if (zero >= 0)
    report.truncate(zero);
  Json::Value root;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(report.constData(), report.constData() + report.size(), &root, &errors))
    return -1;
  return FillFromJson(root);
}

// Appends to streams without clearing it, so a used record should be Reset first. The format
// fields are written before the stream list is checked, which means a -1 can leave the record
// partly filled.
int CMediaInfo::FillFromJson(const Json::Value& root)
{
  if (!root.isObject())
    return -1;
  const Json::Value& format = root["format"];
  if (!format.isObject())
    return -1;
  streamCount = JsonInt(format, "nb_streams");
  formatName = JsonString(format, "format_name");
  startTime = SecondsTextToMicro(JsonString(format, "start_time"));
  duration = SecondsTextToMicro(JsonString(format, "duration"));
  // Read through text to keep 64 bits; JsonInt would clamp a file of 5000000000 bytes.
  size = JsonString(format, "size").toLongLong();
  bitRate = TextToInt(JsonString(format, "bit_rate"));

  const Json::Value& list = root["streams"];
  if (!list.isArray() || list.empty())
    return -1;
  for (const Json::Value& item : list) {
    if (!item.isObject())
      continue;
    auto stream = std::make_unique<CMediaStreamInfo>();
    // JsonInt gives 0 for a missing member, which is also a valid index, so absence is marked with
    // -1.
    stream->index = item.isMember("index") ? JsonInt(item, "index") : -1;
    stream->codecName = JsonString(item, "codec_name");
    stream->profile = JsonString(item, "profile");
    stream->codecTag = JsonString(item, "codec_tag_string");
    const QString type = JsonString(item, "codec_type");
    if (type == QLatin1String("video"))
      stream->type = kStreamVideo;
    else if (type == QLatin1String("audio"))
      stream->type = kStreamAudio;
    else if (type == QLatin1String("subtitle"))
      stream->type = kStreamSubtitle;
    // Matches both a quoted "true" and a JSON boolean, which JsonString turns into the same word.
    if (JsonString(item, "is_avc").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      stream->flags |= kStreamIsAvc;
    ReadRatio(JsonString(item, "time_base"), stream->timeBaseNum, stream->timeBaseDen);
    stream->startTime = SecondsTextToMicro(JsonString(item, "start_time"));
    stream->duration = SecondsTextToMicro(JsonString(item, "duration"));
    stream->bitRate = TextToInt(JsonString(item, "bit_rate"));
    QString frames = JsonString(item, "nb_frames");
    if (frames.isEmpty())
      frames = JsonString(item, "nb_read_frames");
    stream->frameCount = frames.toLongLong();
    if (stream->type == kStreamVideo) {
      stream->pixelFormat = JsonString(item, "pix_fmt");
      stream->width = JsonInt(item, "width");
      stream->height = JsonInt(item, "height");
      QString sar = JsonString(item, "sample_aspect_ratio");
      // The aspect is written as "16:15", but ReadRatio splits at a slash.
      sar.replace(QLatin1Char(':'), QLatin1Char('/'));
      int sarNum = 0;
      int sarDen = 0;
      // Read into temporaries so that a ratio like "0:1" is dropped and the stream keeps 0/0,
      // meaning not stated.
      if (ReadRatio(sar, sarNum, sarDen) && sarNum > 0 && sarDen > 0) {
        stream->sarNum = sarNum;
        stream->sarDen = sarDen;
      }
      QString rate = JsonString(item, "avg_frame_rate");
      if (rate.isEmpty())
        rate = JsonString(item, "r_frame_rate");
      ReadRatio(rate, stream->frameRateNum, stream->frameRateDen);
    } else if (stream->type == kStreamAudio) {
      stream->sampleFormat = JsonString(item, "sample_fmt");
      stream->sampleRate = TextToInt(JsonString(item, "sample_rate"));
      stream->channels = JsonInt(item, "channels");
    }
    const Json::Value& disposition = item["disposition"];
    if (disposition.isObject() && JsonInt(disposition, "default") != 0)
      stream->flags |= kStreamDefault;
    const Json::Value& tags = item["tags"];
    if (tags.isObject()) {
      const QString language = JsonString(tags, "language");
      // "und" is the language code for undetermined, so it is stored as empty, just like a missing
      // tag.
      if (language.compare(QLatin1String("und"), Qt::CaseInsensitive) != 0)
        stream->language = language;
      const QString durationTag = JsonString(tags, "DURATION");
      // The tag takes precedence over the stream's "duration" member read above.
      if (!durationTag.isEmpty())
        stream->duration = DurationTagToMicro(durationTag);
    }
    // Fallback for a report without a total duration: 250 frames at 25/1 give 10000000
    // microseconds. The first stream with a frame count and rate settles it, as duration is then
    // no longer 0. It relies on both having been read above.
    if (duration == 0 && stream->frameCount > 0 && stream->frameRateNum > 0 && stream->frameRateDen > 0) {
      const double rate = static_cast<double>(stream->frameRateNum) / stream->frameRateDen;
      duration = MicroFromDouble(static_cast<double>(stream->frameCount) * 1000000.0 / rate);
    }
    streams.push_back(std::move(stream));
  }
  return 0;
}

// The pointer belongs to this record and is good until its streams are cleared by Reset or an
// assignment. The lists must have been built beforehand.
const CMediaStreamInfo* CMediaInfo::SelectedVideo() const
{
  return Selected(videoStreams, selectedVideo);
}
const CMediaStreamInfo* CMediaInfo::SelectedAudio() const
{
  return Selected(audioStreams, selectedAudio);
}
const CMediaStreamInfo* CMediaInfo::SelectedSubtitle() const
{
  return Selected(subtitleStreams, selectedSubtitle);
}
const CMediaStreamInfo* CMediaInfo::SelectedCaption() const
{
  return Selected(captionStreams, selectedCaption);
}
