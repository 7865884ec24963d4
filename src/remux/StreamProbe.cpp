/*
 * Turns an opened media input into one JSON text. ProbeStreams opens the input, Report walks its
 * streams through StreamReport, and the opened input is then handed to KeepInput for a copy that
 * may follow. The JSON is built from the inside out: a nested CObject is finished with End() and
 * put into its parent with Raw(), so its depth has to be given by hand for the indentation to fit.
 * Values the libraries don't know are mostly left out rather than printed as null.
 */
#include "StreamProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace remux {

namespace {

// AV_TIME_BASE_Q without its C compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// Makes a JSON string of text, which must not be null. Bytes from 0x80 up pass unchanged, so UTF-8
// names stay as they are.
std::string Quoted(const char* text)
{
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    // Where char is signed, a UTF-8 byte would be negative and fall under the test for control
    // characters below.
    const unsigned char byte = static_cast<unsigned char>(*c);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 32) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += *c;
        }
    }
  }
  return out + "\"";
}

// One JSON object, its members in the order they are added.
class CObject final {
 public:
  // The indent is that of the closing brace, and members stand four spaces deeper: depth 2 gives 8
  // and 12.
  explicit CObject(int depth) : m_indent(std::string(size_t(depth) * 4, ' ')) {}
  void Raw(const char* key, const std::string& json)
  {
    // The comma goes before each member but the first, so none is left over at the end. Raw takes
    // finished JSON and doesn't escape it.
    m_text += m_text.empty() ? "{\n" : ",\n";
    m_text += m_indent + "    " + Quoted(key) + ": " + json;
  }
  void Text(const char* key, const char* value) { Raw(key, Quoted(value)); }
  void Text(const char* key, const std::string& value) { Text(key, value.c_str()); }
  void Int(const char* key, int64_t value) { Raw(key, std::to_string(value)); }
  // The first line has no indent, since the object follows a key or a separator that the caller
  // has written.
  std::string End() const { return m_text.empty() ? "{\n" + m_indent + "}" : m_text + "\n" + m_indent + "}"; }

 private:
  std::string m_indent;
  std::string m_text;
};

// The fraction is not reduced or divided, so an unknown rate of 0/0 is printed as it is.
std::string Ratio(AVRational value)
{
  return std::to_string(value.num) + "/" + std::to_string(value.den);
}

// Seconds with six decimals, as the probe tool prints times; nothing when unknown.
void Time(CObject& object, const char* key, int64_t value, AVRational base)
{
  if (value == AV_NOPTS_VALUE)
    return;
  char text[64];
  // 135000 in a base of 1/90000 gives "1.500000".
  std::snprintf(text, sizeof text, "%f", double(value) * av_q2d(base));
  object.Text(key, text);
}

// The depth is that of the object that receives the tags. Without entries no "tags" member is
// added.
void Tags(CObject& object, const AVDictionary* metadata, int depth)
{
  if (!metadata || av_dict_count(metadata) == 0)
    return;
  CObject tags(depth + 1);
  const AVDictionaryEntry* entry = nullptr;
  // The flag makes the key match as a prefix, and passing the last entry back moves the search on
  // until it returns null.
  while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
    tags.Text(entry->key, entry->value);
  object.Raw("tags", tags.End());
}

// Members common to all kinds surround a switch for video and audio. Depth 2 is fixed here because
// Report places the result in an array inside the root object.
std::string StreamReport(const AVStream* stream)
{
  const AVCodecParameters* par = stream->codecpar;
  CObject object(2);
  object.Int("index", stream->index);
  // A codec id without a descriptor loses its names, but the rest of the stream is still reported.
  if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id)) {
    object.Text("codec_name", descriptor->name);
    if (descriptor->long_name)
      object.Text("codec_long_name", descriptor->long_name);
  }
  // A profile number that has no name is printed as a number; an unknown profile is left out.
  if (const char* profile = avcodec_profile_name(par->codec_id, par->profile))
    object.Text("profile", profile);
  else if (par->profile != FF_PROFILE_UNKNOWN)
    object.Text("profile", std::to_string(par->profile));
  if (const char* type = av_get_media_type_string(par->codec_type))
    object.Text("codec_type", type);
  char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
  av_fourcc_make_string(tag, par->codec_tag);
  object.Text("codec_tag_string", tag);
  char tagNumber[16];
  // Four digits are the least, not the most: tag 0x1b gives 0x001b, and a four-character tag takes
  // all eight.
  std::snprintf(tagNumber, sizeof tagNumber, "0x%04" PRIx32, par->codec_tag);
  object.Text("codec_tag", tagNumber);
  switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      object.Int("width", par->width);
      object.Int("height", par->height);
      if (const char* format = av_get_pix_fmt_name(AVPixelFormat(par->format)))
        object.Text("pix_fmt", format);
      break;
    case AVMEDIA_TYPE_AUDIO: {
      if (const char* format = av_get_sample_fmt_name(AVSampleFormat(par->format)))
        object.Text("sample_fmt", format);
      object.Text("sample_rate", std::to_string(par->sample_rate));
      object.Int("channels", par->ch_layout.nb_channels);
      char layout[128] = {};
      // An unspecified order carries only the number of channels, so there is no layout to name.
      if (par->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC &&
          av_channel_layout_describe(&par->ch_layout, layout, sizeof layout) > 0)
        object.Text("channel_layout", layout);
      break;
    }
    default:
      break;
  }
  // H.264 extradata in the avcC form starts with version byte 1, while Annex B starts with the
  // zeros of a start code. The size is tested before the byte is read.
  if (par->codec_id == AV_CODEC_ID_H264)
    object.Text("is_avc", par->extradata_size > 0 && par->extradata[0] == 1 ? "true" : "false");
  object.Text("r_frame_rate", Ratio(stream->r_frame_rate));
  object.Text("avg_frame_rate", Ratio(stream->avg_frame_rate));
  object.Text("time_base", Ratio(stream->time_base));
  // The raw ticks of the stream's time base, beside the same time in seconds.
  if (stream->start_time != AV_NOPTS_VALUE)
    object.Int("start_pts", stream->start_time);
  Time(object, "start_time", stream->start_time, stream->time_base);
  if (stream->duration != AV_NOPTS_VALUE)
    object.Int("duration_ts", stream->duration);
  Time(object, "duration", stream->duration, stream->time_base);
  if (par->bit_rate > 0)
    object.Text("bit_rate", std::to_string(par->bit_rate));
  if (stream->nb_frames)
    object.Text("nb_frames", std::to_string(stream->nb_frames));
  CObject disposition(3);
  disposition.Int("default", (stream->disposition & AV_DISPOSITION_DEFAULT) ? 1 : 0);
  disposition.Int("attached_pic", (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ? 1 : 0);
  object.Raw("disposition", disposition.End());
  Tags(object, stream->metadata, 2);
  return object.End();
}

std::string Report(AVFormatContext* input)
{
  std::string streams;
  // The eight spaces match the closing brace of an object of depth 2.
  for (unsigned i = 0; i < input->nb_streams; ++i)
    streams += (i ? ",\n        " : "\n        ") + StreamReport(input->streams[i]);
  CObject format(1);
  format.Text("filename", input->url ? input->url : "");
  format.Int("nb_streams", input->nb_streams);
  format.Text("format_name", input->iformat->name);
  if (input->iformat->long_name)
    format.Text("format_long_name", input->iformat->long_name);
  Time(format, "start_time", input->start_time, kMicroseconds);
  Time(format, "duration", input->duration, kMicroseconds);
  // A demuxer that does its own reading may have no pb, and a negative size means that the source
  // can't tell it.
  if (input->pb) {
    if (const int64_t size = avio_size(input->pb); size >= 0)
      format.Text("size", std::to_string(size));
  }
  if (input->bit_rate > 0)
    format.Text("bit_rate", std::to_string(input->bit_rate));
  Tags(format, input->metadata, 1);
  CObject root(0);
  root.Raw("streams", "[" + streams + (streams.empty() ? "]" : "\n    ]"));
  root.Raw("format", format.End());
  return root.End() + "\n";
}

}  // namespace

// StartLogging comes first so that what the open says is recorded for KeepInput. The opened input
// holds a pointer to stop for its interrupt callback, so the flag must outlive the kept input too.
ProbeResult ProbeStreams(const std::string& path, const OptionList& options, const std::atomic<bool>& stop)
{
  StartLogging();
  // Taking empties the slot whatever it returns, so the input of an earlier probe is closed before
  // this one is opened.
  TakeKeptInput({}, {});
  ProbeResult result;
  InputPtr input;
  switch (OpenInput(path, options, stop, input, result.error)) {
    case OpenResult::Opened:
      break;
    case OpenResult::Stopped:
      result.kind = ProbeResult::Kind::Stopped;
      return result;
    case OpenResult::Failed:
      result.kind = ProbeResult::Kind::Failed;
      return result;
  }
  // A test may make the probe of an input so named die, as a demuxer that crashes would.
  if (const char* crashMark = std::getenv("TESSALY_REMUX_CRASH_ON");
      crashMark && *crashMark && path.find(crashMark) != std::string::npos)
    std::abort();
  // The report has to be made before the move below, which leaves input null.
  result.report = Report(input.get());
  result.kind = ProbeResult::Kind::Done;
  KeepInput(path, options, std::move(input));
  return result;
}

}  // namespace remux
