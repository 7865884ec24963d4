/*
 * Decides separately for the video and the audio of a job whether the source's stream can pass
 * through unencoded, and rewrites the job where it can. Job-wide obstacles are checked first and
 * stop both streams; then each stream's settings are compared with its source, and last the
 * encoder's name is turned into a codec name to match against the source's. A zero size, rate or
 * channel count means nothing was asked for, so zeroing these on a copied stream withdraws the
 * request.
 */
#include "StreamCopy.h"

#include "EncodeJob.h"
#include "MediaInfo.h"

#include <QHash>

namespace {

// Times below 100 ms are not set (the builder leaves them out too).
bool IsCut(const CEncodeJob& job)
{
  return job.input1Seek >= 100 || job.input1Duration >= 100 || job.outputDuration >= 100;
}

bool ChangesPicture(const CEncodeJob& job)
{
  return job.rotate != 0 || job.flipVertical != 0 || job.flipHorizontal != 0 || job.grayscale != 0 || job.negate != 0 ||
         !job.videoFilter.isEmpty() || !job.filterComplex.isEmpty();
}

// A rate that was not asked for agrees with any source, while an unknown source rate agrees with
// no requested one. Fractions are compared by cross-multiplying, so 25/1 equals 50/2 (25 * 2 == 50
// * 1) without rounding; the 64-bit casts keep the products from overflowing int.
bool SameRate(int num, int den, const CMediaStreamInfo& source)
{
  if (num <= 0 || den <= 0)
    return true;
  if (source.frameRateNum <= 0 || source.frameRateDen <= 0)
    return false;
  return int64_t(num) * source.frameRateDen == int64_t(source.frameRateNum) * den;
}

bool CanCopyVideo(const CEncodeJob& job, const CMediaStreamInfo* source)
{
  if (!source || (job.videoFlags & kJobStreamDisabled) || job.videoStream == -2)
    return false;
  if (!(job.videoFlags & kJobSameQuality) || job.videoBitRate > 0 || job.videoFrames > 0)
    return false;
  if ((job.width > 0 && job.width != source->width) || (job.height > 0 && job.height != source->height))
    return false;
  // Any requested aspect ratio forces encoding, as it is not compared with the source's.
  if (job.aspectNum > 0 && job.aspectDen > 0)
    return false;
  if (!SameRate(job.rateNum, job.rateDen, *source))
    return false;
  const QString produced = CodecProducedByEncoder(job.videoCodec);
  // An encoder missing from the table gives an empty name; without the check it would match a
  // source whose codec name is empty too.
  return !produced.isEmpty() && produced == source->codecName;
}

bool CanCopyAudio(const CEncodeJob& job, const CMediaStreamInfo* source)
{
  if (!source || (job.audioFlags & kJobStreamDisabled) || job.audioStream == -2)
    return false;
  if (!(job.audioFlags & kJobSameQuality) || job.audioBitRate > 0)
    return false;
  if ((job.channels > 0 && job.channels != source->channels) ||
      (job.sampleRate > 0 && job.sampleRate != source->sampleRate))
    return false;
  const QString produced = CodecProducedByEncoder(job.audioCodec);
  return !produced.isEmpty() && produced == source->codecName;
}

}  // namespace

QString CodecProducedByEncoder(const QString& encoderName)
{
  // Built once, on the first call. Several encoders can share a codec: libxvid and mpeg4 both give
  // mpeg4, so a source of that codec suits either.
  static const QHash<QString, QString> codecs = [] {
    QHash<QString, QString> map;
    const char* pairs[][2] = {
        {"libx264", "h264"},
        {"libx265", "hevc"},
        {"mpeg4", "mpeg4"},
        {"libxvid", "mpeg4"},
        {"mpeg2video", "mpeg2video"},
        {"mpeg1video", "mpeg1video"},
        {"libvpx", "vp8"},
        {"libvpx-vp9", "vp9"},
        {"libtheora", "theora"},
        {"mjpeg", "mjpeg"},
        {"flv", "flv1"},
        {"h263", "h263"},
        {"h263p", "h263p"},
        {"msmpeg4", "msmpeg4v3"},
        {"msmpeg4v2", "msmpeg4v2"},
        {"msmpeg4v3", "msmpeg4v3"},
        {"wmv1", "wmv1"},
        {"wmv2", "wmv2"},
        {"huffyuv", "huffyuv"},
        {"dvvideo", "dvvideo"},
        {"aac", "aac"},
        {"libfdk_aac", "aac"},
        {"libmp3lame", "mp3"},
        {"libopus", "opus"},
        {"libvorbis", "vorbis"},
        {"flac", "flac"},
        {"ac3", "ac3"},
        {"mp2", "mp2"},
        {"alac", "alac"},
        {"dca", "dts"},
        {"wmav1", "wmav1"},
        {"wmav2", "wmav2"},
        {"pcm_s16le", "pcm_s16le"},
        {"pcm_s16be", "pcm_s16be"},
        {"pcm_s24le", "pcm_s24le"},
        {"pcm_s24be", "pcm_s24be"},
        {"pcm_u8", "pcm_u8"},
        {"pcm_s8", "pcm_s8"},
        {"pcm_alaw", "pcm_alaw"},
        {"pcm_mulaw", "pcm_mulaw"},
    };
    for (const auto& pair : pairs)
      map.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
    return map;
  }();
  return codecs.value(encoderName);
}

// One change anywhere stops both streams: a volume other than 256 keeps the video from being
// copied as well.
bool RulesOutStreamCopy(const CEncodeJob& job)
{
  // Any change the task asks of the picture or the sound is made by encoding.
  return !job.streamCopyAllowed || IsCut(job) || ChangesPicture(job) || job.volume != 256;
}

// Call it once per job: a rewritten stream has lost kJobSameQuality, so a second call would reset
// its copied flag to false while its codec still reads "copy".
void ApplyStreamCopy(CEncodeJob& job, const CMediaStreamInfo* videoSource, const CMediaStreamInfo* audioSource)
{
  job.videoCopied = false;
  job.audioCopied = false;
  if (RulesOutStreamCopy(job))
    return;
  if (CanCopyVideo(job, videoSource)) {
    job.videoCopied = true;
    job.videoCodec = QStringLiteral("copy");
    job.videoFlags &= ~kJobSameQuality;
    job.videoTag.clear();
    job.videoExtraArgs.clear();
    job.pixelFormat.clear();
    job.width = job.height = 0;
    job.rateNum = job.rateDen = 0;
    job.videoProfile.clear();
    job.videoPresetFile.clear();
  }
  if (CanCopyAudio(job, audioSource)) {
    job.audioCopied = true;
    job.audioCodec = QStringLiteral("copy");
    job.audioFlags &= ~kJobSameQuality;
    job.audioTag.clear();
    job.audioExtraArgs.clear();
    job.channels = 0;
    job.sampleRate = 0;
    job.audioProfile.clear();
    job.audioPresetFile.clear();
  }
}
