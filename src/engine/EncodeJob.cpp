/*
 * Turns a CEncodeJob into the encoder's command line. BuildEncoderArguments walks the job in a
 * fixed order (inputs, video, audio, subtitles, output), and each step adds tokens to one shared
 * TokenList. Rendering that list yields the argument list and a readable text of the same command,
 * so the two can't drift apart. Unset values drop out together with their option.
 * BuildEncoderArguments takes the job as it is and does not call Normalize, so format aliases have
 * to be resolved beforehand.
 */
#include "EncodeJob.h"

#include "engine/ShellWords.h"
#include "services/TextFormat.h"

#include <vector>

// The member initialisers are the reset values.
void CEncodeJob::Reset()
{
  *this = CEncodeJob();
}

// Overwrites input1Safe whatever it held: 0 for the concat format, which makes AddInputs write
// "-safe 0", and 1 otherwise, which it leaves out. The input format is compared as given, while
// the output format is lowercased first. Returns 0 in every case.
int CEncodeJob::Normalize()
{
  input1Safe = input1Format == QLatin1String("concat") ? 0 : 1;
  outputFormat = outputFormat.toLower();
  // Maps names used as file extensions to the encoder's container names: "TS" becomes "ts", then
  // "mpegts". Names not listed pass through. AddOutput tests for "hls", so "m3u8" has to be mapped
  // here for the HLS options to appear.
  static const struct {
    const char* from;
    const char* to;
  } kAliases[] = {{"ts", "mpegts"}, {"vtt", "webvtt"}, {"ec3", "eac3"}, {"m4s", "mp4"}, {"m3u8", "hls"}};
  for (const auto& alias : kAliases) {
    if (outputFormat == QLatin1String(alias.from)) {
      outputFormat = QLatin1String(alias.to);
      break;
    }
  }
  return 0;
}

namespace {

enum class TokenKind {
  Bare,    // codec names, numbers, container names
  Quoted,  // paths, filter chains, profiles, preset files, bitstream filters
  Raw,     // option text given by a preset or the user, split like a shell would
};

struct Token {
  QString text;
  TokenKind kind;
};

// Collects the tokens of one walk over the rows; both forms are rendered from it.
class TokenList final {
 public:
  // Empty text is dropped here, so Render never meets an empty token and callers can pass unset
  // fields unchecked.
  void Add(const QString& text, TokenKind kind = TokenKind::Bare)
  {
    if (!text.isEmpty())
      m_tokens.push_back({text, kind});
  }
  // An option with its value; a value that formats to nothing drops the option too.
  void AddPair(const char* option, const QString& value, TokenKind kind = TokenKind::Bare)
  {
    if (value.isEmpty())
      return;
    Add(QLatin1String(option));
    Add(value, kind);
  }
  // A number never formats to nothing, so this overload writes zero as well; callers test first
  // where zero means not set.
  void AddPair(const char* option, int64_t value) { AddPair(option, QString::number(value)); }
  // Below 100 ms a time formats to nothing and counts as not set.
  void AddTime(const char* option, int64_t ms) { AddPair(option, FormatDuration(ms, false, true, true)); }
  void AddRaw(const QString& text) { Add(text.trimmed(), TokenKind::Raw); }

  // Quotes go only into the display text. A path with a space stays one bare argument in the list,
  // since no shell splits it again.
  EncoderArguments Render() const
  {
    EncoderArguments out;
    for (const Token& token : m_tokens) {
      if (!out.display.isEmpty())
        out.display += QLatin1Char(' ');
      switch (token.kind) {
        case TokenKind::Bare:
          out.arguments.append(token.text);
          out.display += token.text;
          break;
        case TokenKind::Quoted:
          out.arguments.append(token.text);
          out.display += QLatin1Char('"') + token.text + QLatin1Char('"');
          break;
        case TokenKind::Raw:
          // One raw token may become several arguments: "-g 50" is shown as typed but passed on as
          // "-g" and "50".
          out.arguments.append(SplitShellWords(token.text));
          out.display += token.text;
          break;
      }
    }
    return out;
  }

 private:
  std::vector<Token> m_tokens;
};

QString StreamMap(int input, int stream)
{
  // Both numbers count from zero: "1:0" is the first stream of the second input.
  return QStringLiteral("%1:%2").arg(input).arg(stream);
}

// Rotation, flips and colour filters as one chain, in the order the encoder applies them.
QString PictureChain(const CEncodeJob& job)
{
  QStringList items;
  // The rotation may come in degrees or as a count of quarter turns, so 90 and 1 mean the same.
  // transpose=1 turns clockwise and transpose=2 counter-clockwise, hence 270 needs a single
  // counter-clockwise turn and 180 needs two. Other values add no rotation.
  switch (job.rotate) {
    case 90:
    case 1:
      items << QStringLiteral("transpose=1");
      break;
    case 180:
    case 2:
      items << QStringLiteral("transpose=2,transpose=2");
      break;
    case 270:
    case 3:
      items << QStringLiteral("transpose=2");
      break;
    default:
      break;
  }
  // The flips follow the rotation and so act on the turned picture: 90 with a horizontal flip
  // gives "transpose=1,hflip".
  if (job.flipVertical)
    items << QStringLiteral("vflip");
  if (job.flipHorizontal)
    items << QStringLiteral("hflip");
  if (job.grayscale)
    items << QStringLiteral("hue=s=0");
  if (job.negate)
    items << QStringLiteral("negate");
  return items.join(QLatin1Char(','));
}

void AddInputs(TokenList& t, const CEncodeJob& job)
{
  // The encoder applies options to the next file named, so format, seek and duration have to stand
  // before this input's -i. Without a first path they are all left out.
  if (!job.input1Path.isEmpty()) {
    for (const QString& option : job.input1Options)
      t.Add(option);
    t.AddPair("-f", job.input1Format);
    if (job.input1Safe != 1)
      t.AddPair("-safe", job.input1Safe);
    t.AddTime("-ss", job.input1Seek);
    t.AddTime("-t", job.input1Duration);
    t.AddPair("-i", job.input1Path, TokenKind::Quoted);
  }
  // Empty paths are skipped, so the later inputs move up in the encoder's numbering. AddAudio and
  // AddSubtitles work out their input index with that in mind.
  t.AddPair("-i", job.input2Path, TokenKind::Quoted);
  t.AddPair("-i", job.input3Path, TokenKind::Quoted);
  t.AddPair("-i", job.input4Path, TokenKind::Quoted);
}

void AddVideo(TokenList& t, const CEncodeJob& job)
{
  // A disabled stream ends the walk here, so the remaining video settings of the job have no
  // effect.
  if ((job.videoFlags & kJobStreamDisabled) || job.videoStream == -2) {
    t.Add(QStringLiteral("-vn"));
    return;
  }
  if (job.videoStream >= 0)
    t.AddPair("-map", StreamMap(0, job.videoStream));
  t.AddPair("-codec:v", job.videoCodec);
  t.AddPair("-tag:v", job.videoTag);
  t.AddRaw(job.videoExtraArgs);
  t.AddPair("-pix_fmt", job.pixelFormat);
  if (job.width > 0 && job.height > 0)
    t.AddPair("-s", QStringLiteral("%1x%2").arg(job.width).arg(job.height));
  if (job.aspectNum > 0 && job.aspectDen > 0)
    t.AddPair("-aspect", QStringLiteral("%1:%2").arg(job.aspectNum).arg(job.aspectDen));
  if (job.rateNum > 0 && job.rateDen > 0)
    t.AddPair("-r", QStringLiteral("%1/%2").arg(job.rateNum).arg(job.rateDen));
  if (job.videoBitRate > 0)
    t.AddPair("-b:v", job.videoBitRate);
  if (job.videoFlags & kJobSameQuality)
    t.AddPair("-q:v", 0);
  if (job.videoFrames > 0)
    t.AddPair("-frames:v", job.videoFrames);
  t.AddPair("-profile:v", job.videoProfile, TokenKind::Quoted);
  t.AddPair("-pre:v", job.videoPresetFile, TokenKind::Quoted);
  t.AddPair("-filter:v", PictureChain(job), TokenKind::Quoted);
  t.AddPair("-filter:v", job.videoFilter, TokenKind::Quoted);
}

void AddAudio(TokenList& t, const CEncodeJob& job)
{
  if ((job.audioFlags & kJobStreamDisabled) || job.audioStream == -2) {
    t.Add(QStringLiteral("-an"));
    return;
  }
  if (job.audioStream >= 0) {
    // With both a first and a second input, audio comes from the second: stream 0 maps as "1:0".
    // If only one of them is set, that one is input 0 and the map is "0:0".
    const int input = !job.input1Path.isEmpty() && !job.input2Path.isEmpty() ? 1 : 0;
    t.AddPair("-map", StreamMap(input, job.audioStream));
  }
  // The encoder build has no libfdk_aac; its native AAC encoder takes the same options.
  t.AddPair("-codec:a", job.audioCodec == QLatin1String("libfdk_aac") ? QStringLiteral("aac") : job.audioCodec);
  t.AddPair("-tag:a", job.audioTag);
  t.AddRaw(job.audioExtraArgs);
  if (job.channels > 0)
    t.AddPair("-ac", job.channels);
  if (job.sampleRate > 0)
    t.AddPair("-ar", job.sampleRate);
  if (job.audioBitRate > 0)
    t.AddPair("-b:a", job.audioBitRate);
  // 256 is the encoder's unchanged volume, so the option is written only for a real change.
  if (job.volume != 256)
    t.AddPair("-vol", job.volume);
  if (job.audioFlags & kJobSameQuality)
    t.AddPair("-q:a", 0);
  t.AddPair("-bsf:a", job.audioBitstreamFilter, TokenKind::Quoted);
  t.AddPair("-profile:a", job.audioProfile, TokenKind::Quoted);
  t.AddPair("-pre:a", job.audioPresetFile, TokenKind::Quoted);
}

void AddSubtitles(TokenList& t, const CEncodeJob& job)
{
  if ((job.subtitleFlags & kJobStreamDisabled) || job.subtitleStream == -2) {
    t.Add(QStringLiteral("-sn"));
    return;
  }
  if (job.subtitleStream >= 0) {
    // Subtitles come from the third input when it is set, and its index is the number of inputs
    // before it: 2 after both others, 1 after just one. Without a third input they are taken from
    // input 0.
    const int input = job.input3Path.isEmpty()
                          ? 0
                          : static_cast<int>(!job.input1Path.isEmpty()) + static_cast<int>(!job.input2Path.isEmpty());
    t.AddPair("-map", StreamMap(input, job.subtitleStream));
  }
}

void AddOutput(TokenList& t, const CEncodeJob& job)
{
  if (job.outputFormat == QLatin1String("hls")) {
    // Zero is a valid list size and is written; a negative one means not set.
    if (job.hlsListSize >= 0)
      t.AddPair("-hls_list_size", job.hlsListSize);
    t.AddPair("-hls_segment_filename", job.hlsSegmentPattern, TokenKind::Quoted);
  }
  t.AddPair("-filter_complex", job.filterComplex, TokenKind::Quoted);
  t.AddRaw(job.extraArgs);
  t.AddPair("-f", job.outputFormat);
  t.AddPair("-c", job.outputCodec);
  // Placed after the inputs, -t limits what is written, unlike the -t in AddInputs, which limits
  // what is read from the first input.
  t.AddTime("-t", job.outputDuration);
  if (job.strict != 0)
    t.AddPair("-strict", job.strict);
  t.Add(job.outputPath, TokenKind::Quoted);
  // Lets the encoder replace an existing output file without asking.
  t.Add(QStringLiteral("-y"));
}

}  // namespace

EncoderArguments BuildEncoderArguments(const CEncodeJob& job)
{
  // The order matters: inputs first, because the maps refer to them by number, and the output path
  // after the options that apply to it.
  TokenList tokens;
  AddInputs(tokens, job);
  AddVideo(tokens, job);
  AddAudio(tokens, job);
  AddSubtitles(tokens, job);
  AddOutput(tokens, job);
  return tokens.Render();
}
