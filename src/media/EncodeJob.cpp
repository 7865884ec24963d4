#include "EncodeJob.h"

#include "WebAddress.h"

#include "media/ShellWords.h"
#include "services/TextFormat.h"

#include <algorithm>
#include <vector>

// The member initialisers are the reset values.
void CEncodeJob::Reset()
{
  *this = CEncodeJob();
}

int CEncodeJob::Normalize()
{
  input1Safe = input1Format == QLatin1String("concat") ? 0 : 1;
  outputFormat = outputFormat.toLower();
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

EncodeAudioTrack CEncodeJob::MainAudioTrack() const
{
  EncodeAudioTrack track;
  track.stream = audioStream;
  track.copied = audioCopied;
  track.flags = audioFlags & kJobSameQuality;
  track.codec = audioCodec;
  track.tag = audioTag;
  track.channels = channels;
  track.sampleRate = sampleRate;
  track.bitRate = audioBitRate;
  track.bitstreamFilter = audioBitstreamFilter;
  track.profile = audioProfile;
  track.presetFile = audioPresetFile;
  return track;
}

int CEncodeJob::AudioTracksKept() const
{
  if ((audioFlags & kJobStreamDisabled) || audioStream == -2)
    return 0;
  return 1 + static_cast<int>(moreAudioTracks.size());
}

bool CEncodeJob::AnyStreamCopied() const
{
  return videoCopied || audioCopied ||
         std::any_of(moreAudioTracks.begin(), moreAudioTracks.end(),
                     [](const EncodeAudioTrack& track) { return track.copied; });
}

namespace {

enum class TokenKind {
  Bare,    // codec names, numbers, container names
  Quoted,  // paths, filter chains, profiles, preset files, bitstream filters
  Raw,     // option text given by a preset or the user, split like a shell would
  Secret,  // request headers: given as they are, shown with their values masked
};

struct Token {
  QString text;
  TokenKind kind;
};

// Collects the tokens of one walk over the rows; both forms are rendered from it.
class TokenList final {
 public:
  void Add(const QString& text, TokenKind kind = TokenKind::Bare)
  {
    if (!text.isEmpty())
      m_tokens.push_back({text, kind});
  }
  // An option with its value; a value that formats to nothing drops the option too.
  void AddPair(const QString& option, const QString& value, TokenKind kind = TokenKind::Bare)
  {
    if (value.isEmpty())
      return;
    Add(option);
    Add(value, kind);
  }
  void AddPair(const char* option, const QString& value, TokenKind kind = TokenKind::Bare)
  {
    AddPair(QString::fromLatin1(option), value, kind);
  }
  void AddPair(const QString& option, int64_t value) { AddPair(option, QString::number(value)); }
  void AddPair(const char* option, int64_t value) { AddPair(option, QString::number(value)); }
  // Below 100 ms a time formats to nothing and counts as not set.
  void AddTime(const char* option, int64_t ms) { AddPair(option, FormatDuration(ms, kTimeWithMs | kTimeWithHours)); }
  void AddRaw(const QString& text) { Add(text.trimmed(), TokenKind::Raw); }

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
          out.arguments.append(SplitShellWords(token.text));
          out.display += token.text;
          break;
        case TokenKind::Secret:
          out.arguments.append(token.text);
          out.display += QLatin1Char('"') + MaskedHeadersOptionValue(token.text) + QLatin1Char('"');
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
  return QStringLiteral("%1:%2").arg(input).arg(stream);
}

// Rotation, flips and colour filters as one chain, in the order the encoder applies them.
QString PictureChain(const CEncodeJob& job)
{
  QStringList items;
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

// Reader options before an input; the headers' values never reach the display form.
void AddInputOptions(TokenList& t, const QStringList& options)
{
  for (qsizetype i = 0; i < options.size(); ++i) {
    const bool secret = i > 0 && options[i - 1] == QLatin1String("-headers");
    t.Add(options[i], secret ? TokenKind::Secret : TokenKind::Bare);
  }
}

void AddInputs(TokenList& t, const CEncodeJob& job)
{
  if (!job.input1Path.isEmpty()) {
    // A jump of more than half a second is taken for a part left out: the
    // next packets follow on from the last. Joins within a stream are far closer.
    if (job.closeInputGaps)
      t.AddPair("-dts_delta_threshold", QStringLiteral("0.5"));
    AddInputOptions(t, job.input1Options);
    t.AddPair("-f", job.input1Format);
    if (job.input1Safe != 1)
      t.AddPair("-safe", job.input1Safe);
    t.AddTime("-ss", job.input1Seek);
    t.AddTime("-t", job.input1Duration);
    t.AddPair("-i", job.input1Path, TokenKind::Quoted);
  }
  if (!job.input2Path.isEmpty()) {
    AddInputOptions(t, job.input2Options);
    t.AddTime("-ss", job.input2Seek);
    t.AddTime("-t", job.input2Duration);
  }
  t.AddPair("-i", job.input2Path, TokenKind::Quoted);
  t.AddPair("-i", job.input3Path, TokenKind::Quoted);
  t.AddPair("-i", job.input4Path, TokenKind::Quoted);
  for (const EncodeSubtitleInput& input : job.subtitleInputs)
    t.AddPair("-i", input.path, TokenKind::Quoted);
}

void AddVideo(TokenList& t, const CEncodeJob& job)
{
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

// An audio option for every audio stream ("-b:a"), or, with several, for the
// n-th ("-b:a:1", "-ac:a:1").
QString AudioOption(const char* option, int track)
{
  const QString name = QString::fromLatin1(option);
  if (track < 0)
    return name;
  return name + (name.endsWith(QLatin1String(":a")) ? QStringLiteral(":%1") : QStringLiteral(":a:%1")).arg(track);
}

void AddAudioTrack(TokenList& t, const CEncodeJob& job, const EncodeAudioTrack& track, int n, bool withRaw)
{
  if (track.stream >= 0) {
    const int input = !job.input1Path.isEmpty() && !job.input2Path.isEmpty() ? 1 : 0;
    t.AddPair("-map", StreamMap(input, track.stream));
  }
  // The encoder build has no libfdk_aac; its native AAC encoder takes the same options.
  t.AddPair(AudioOption("-codec:a", n),
            track.codec == QLatin1String("libfdk_aac") ? QStringLiteral("aac") : track.codec);
  t.AddPair(AudioOption("-tag:a", n), track.tag);
  if (withRaw)
    t.AddRaw(job.audioExtraArgs);
  if (track.channels > 0)
    t.AddPair(AudioOption("-ac", n), track.channels);
  if (track.sampleRate > 0)
    t.AddPair(AudioOption("-ar", n), track.sampleRate);
  if (track.bitRate > 0)
    t.AddPair(AudioOption("-b:a", n), track.bitRate);
  // The volume applies to every audio stream.
  if (withRaw && job.volume != 256)
    t.AddPair("-vol", job.volume);
  if (track.flags & kJobSameQuality)
    t.AddPair(AudioOption("-q:a", n), 0);
  t.AddPair(AudioOption("-bsf:a", n), track.bitstreamFilter, TokenKind::Quoted);
  t.AddPair(AudioOption("-profile:a", n), track.profile, TokenKind::Quoted);
  t.AddPair(AudioOption("-pre:a", n), track.presetFile, TokenKind::Quoted);
}

void AddAudio(TokenList& t, const CEncodeJob& job)
{
  if ((job.audioFlags & kJobStreamDisabled) || job.audioStream == -2) {
    t.Add(QStringLiteral("-an"));
    return;
  }
  // One track: options for every audio stream, as the encoder picks one.
  // Several: each output stream gets its own, so that one copied and one
  // encoded, or two of different channel counts, never share a setting.
  const bool several = !job.moreAudioTracks.empty();
  AddAudioTrack(t, job, job.MainAudioTrack(), several ? 0 : -1, true);
  for (size_t i = 0; i < job.moreAudioTracks.size(); ++i)
    AddAudioTrack(t, job, job.moreAudioTracks[i], static_cast<int>(i) + 1, false);
}

void AddSubtitles(TokenList& t, const CEncodeJob& job)
{
  if ((job.subtitleFlags & kJobStreamDisabled) || job.subtitleStream == -2) {
    t.Add(QStringLiteral("-sn"));
    return;
  }
  if (job.subtitleStream >= 0) {
    const int input = job.input3Path.isEmpty()
                          ? 0
                          : static_cast<int>(!job.input1Path.isEmpty()) + static_cast<int>(!job.input2Path.isEmpty());
    t.AddPair("-map", StreamMap(input, job.subtitleStream));
  }
  if (job.subtitleInputs.empty())
    return;
  int input = 0;
  for (const QString* path : {&job.input1Path, &job.input2Path, &job.input3Path, &job.input4Path})
    input += static_cast<int>(!path->isEmpty());
  for (size_t i = 0; i < job.subtitleInputs.size(); ++i)
    t.AddPair("-map", StreamMap(input + static_cast<int>(i), 0));
  t.AddPair("-c:s", job.subtitleCodec);
  for (size_t i = 0; i < job.subtitleInputs.size(); ++i) {
    const EncodeSubtitleInput& subtitle = job.subtitleInputs[i];
    if (!subtitle.language.isEmpty())
      t.AddPair(QStringLiteral("-metadata:s:s:%1").arg(i), QStringLiteral("language=") + subtitle.language,
                TokenKind::Quoted);
    if (!subtitle.name.isEmpty())
      t.AddPair(QStringLiteral("-metadata:s:s:%1").arg(i), QStringLiteral("title=") + subtitle.name, TokenKind::Quoted);
  }
}

void AddOutput(TokenList& t, const CEncodeJob& job)
{
  if (job.outputFormat == QLatin1String("hls")) {
    if (job.hlsListSize >= 0)
      t.AddPair("-hls_list_size", job.hlsListSize);
    t.AddPair("-hls_segment_filename", job.hlsSegmentPattern, TokenKind::Quoted);
  }
  t.AddPair("-filter_complex", job.filterComplex, TokenKind::Quoted);
  t.AddRaw(job.extraArgs);
  t.AddPair("-f", job.outputFormat);
  t.AddPair("-c", job.outputCodec);
  t.AddTime("-t", job.outputDuration);
  if (job.strict != 0)
    t.AddPair("-strict", job.strict);
  if (!job.claimedOutputPath.isEmpty() && job.outputPath == job.claimedOutputPath &&
      job.outputFormat != QLatin1String("hls"))
    t.AddPair("-truncate", 0);
  t.Add(job.outputPath, TokenKind::Quoted);
  t.Add(QStringLiteral("-y"));
}

}  // namespace

EncoderArguments BuildEncoderArguments(const CEncodeJob& job)
{
  TokenList tokens;
  AddInputs(tokens, job);
  AddVideo(tokens, job);
  AddAudio(tokens, job);
  AddSubtitles(tokens, job);
  AddOutput(tokens, job);
  return tokens.Render();
}
