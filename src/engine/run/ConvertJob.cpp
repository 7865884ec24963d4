/*
 * Turns a convert task into the encoder job that a real run, a dry run or a mere judgement works
 * from. FindTaskFormat resolves the task's keys to a format and a preset, and BuildConvertJob
 * fills a job from the task and lets the format prepare it. AddPlaylistSubtitles then extends that
 * job, so it has to come after the build, whose stream choices and seek it reads. TaskEncodesVideo
 * takes the first two steps on a throwaway job to learn whether a picture would be encoded.
 */
#include "engine/run/ConvertJob.h"

#include "catalog/MediaFormat.h"
#include "catalog/MediaFormatCatalog.h"
#include "engine/hls/PreparedPlaylist.h"
#include "engine/run/JobFromTask.h"
#include "engine/task/ConvertTask.h"
#include "media/EncodeJob.h"
#include "media/MediaInfo.h"

int FindTaskFormat(const CMediaFormatCatalog& catalog, const CConvertTask& task, CMediaFormat*& format,
                   CMediaPreset*& preset)
{
  format = nullptr;
  preset = nullptr;
  CMediaFormat* found = task.options.formatKey.isEmpty() ? nullptr : catalog.FindFormat(task.options.formatKey);
  if (!found)
    return -1;
  CMediaPreset* chosen = found->FindPreset(task.options.presetKey);
  if (!chosen)
    return -1;
  // Handed over only once both lookups have succeeded: setting format right after the first would
  // leave it set when the preset is missing.
  format = found;
  preset = chosen;
  return 0;
}

int BuildConvertJob(CConvertTask& task, CMediaFormat& format, const CMediaPreset& preset, const QString& outputPath,
                    CEncodeJob& job, QString* failure, bool streamCopy, const CMediaInfo* input)
{
  // A given probe replaces the task's own throughout the build, here and in the two calls below,
  // so a job can be built before the input has been read.
  const CMediaInfo& source = input ? *input : task.inputInfo;
  // A format made of pictures alone has nothing to make from sound alone:
  // that is what the user needs to hear, not that the preset failed.
  if ((format.flags & MEDIA_VIDEO) && !(format.flags & MEDIA_AUDIO) && source.videoStreams.empty() &&
      !source.audioStreams.empty()) {
    if (failure) {
      const bool playlist = source.playlist.isPlaylist || task.IsWebInput() ||
                            task.inputPath.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
      *failure = QStringLiteral("the %1 has no picture: %2 needs one")
                     .arg(playlist ? QStringLiteral("playlist") : QStringLiteral("input"), format.name);
    }
    return -1;
  }
  FillJobFromTask(task, job, outputPath, input);
  // Has to stand between the fill and PrepareTask, which must already find the permission
  // withdrawn. RunConvert builds this way again after a copy failed or fell short.
  if (!streamCopy)
    job.streamCopyAllowed = false;
  // A path alone is not enough: without the probe flag secondInputInfo need not describe that
  // file, so the format gets null instead.
  const bool secondProbed = !task.secondInputPath.isEmpty() && (task.probeFlags.load() & kProbedSecondInput);
  if (format.PrepareTask(job, preset, input ? *input : task.inputInfo,
                         secondProbed ? &task.secondInputInfo : nullptr) == 0)
    return 0;
  if (failure)
    *failure = QStringLiteral("the preset cannot be applied to this input");
  return -1;
}

namespace {

// Containers store a language as three letters; playlists name it the web's
// way ("en", "pt-BR"). Languages outside the table keep what the playlist says.
QString ThreeLetterLanguage(const QString& tag)
{
  static const char* const kCodes[][2] = {
      {"ar", "ara"}, {"bg", "bul"}, {"ca", "cat"}, {"cs", "cze"}, {"da", "dan"}, {"de", "ger"}, {"el", "gre"},
      {"en", "eng"}, {"es", "spa"}, {"et", "est"}, {"fa", "per"}, {"fi", "fin"}, {"fr", "fre"}, {"he", "heb"},
      {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"id", "ind"}, {"is", "ice"}, {"it", "ita"}, {"ja", "jpn"},
      {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"ms", "may"}, {"nb", "nob"}, {"nl", "dut"}, {"no", "nor"},
      {"pl", "pol"}, {"pt", "por"}, {"ro", "rum"}, {"ru", "rus"}, {"sk", "slo"}, {"sl", "slv"}, {"sr", "srp"},
      {"sv", "swe"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"vi", "vie"}, {"zh", "chi"},
  };
  // Only the part before the first hyphen is looked up, in lower case: "pt-BR" becomes "pt" and
  // gives "por".
  const QString primary = tag.section(QLatin1Char('-'), 0, 0).toLower();
  for (const auto& code : kCodes) {
    if (primary == QLatin1String(code[0]))
      return QString::fromLatin1(code[1]);
  }
  return tag;
}

}  // namespace

QString AddPlaylistSubtitles(CEncodeJob& job, const CMediaFormat& format, CPreparedPlaylist& playlist,
                             const CMediaInfo& input)
{
  const std::vector<PlaylistSubtitle>& subtitles = playlist.Subtitles();
  // With no renditions, no picture or a third input already set there is nothing to report, so the
  // note stays empty. A stream number of -2 counts as switched off, while -1 below means that none
  // was named yet.
  if (subtitles.empty() || (job.videoFlags & kJobStreamDisabled) || job.videoStream == -2 ||
      input.videoStreams.empty() || !job.input3Path.isEmpty())
    return {};
  const QString codec = format.TextSubtitleCodec();
  // The job is still untouched here, so the run can go on without the subtitles and carry only the
  // note.
  if (codec.isEmpty() || (job.subtitleFlags & kJobStreamDisabled) || job.subtitleStream == -2 ||
      job.outputFormat == QLatin1String("hls")) {
    return subtitles.size() == 1 ? QStringLiteral("subtitles left out: %1 cannot hold text").arg(format.name)
                                 : QStringLiteral("%1 subtitle tracks left out: %2 cannot hold text")
                                       .arg(subtitles.size())
                                       .arg(format.name);
  }
  // Once one stream is named the encoder takes no other: name the picture and sound too.
  if (const CMediaStreamInfo* video = input.SelectedVideo(); video && job.videoStream == -1)
    job.videoStream = video->position;
  // The first input's sound is named only if no second input supplies it; a stream already chosen
  // keeps its number.
  if (const CMediaStreamInfo* audio = input.SelectedAudio();
      audio && job.audioStream == -1 && job.input2Path.isEmpty() && !(job.audioFlags & kJobStreamDisabled))
    job.audioStream = audio->position;
  for (const PlaylistSubtitle& subtitle : playlist.SubtitlesFrom(job.input1Seek)) {
    if (subtitle.path.isEmpty())
      return QStringLiteral("subtitles left out: the temporary folder is full");
    job.subtitleInputs.push_back({subtitle.path, subtitle.name, ThreeLetterLanguage(subtitle.language)});
  }
  // The codec goes with the inputs: when the loop added none, it is cleared too.
  job.subtitleCodec = job.subtitleInputs.empty() ? QString() : codec;
  return {};
}

bool TaskEncodesVideo(CConvertTask& task, const CMediaFormatCatalog& catalog)
{
  if (task.kind != kTaskConvert)
    return false;
  // Comes before the build because the build and the stream test below rely on the probe.
  if (!(task.probeFlags.load() & kProbedInput))
    return true;
  CMediaFormat* format = nullptr;
  CMediaPreset* preset = nullptr;
  if (FindTaskFormat(catalog, task, format, preset) != 0)
    return false;  // fails at once
  // Only judged: the name is never written.
  CEncodeJob job;
  // Built with copying allowed, so a picture that may be copied counts as not encoded, even though
  // the run encodes it after all if the copy fails.
  if (BuildConvertJob(task, *format, *preset, QStringLiteral("judged") + format->extension, job) != 0)
    return false;
  // videoCopied tells nothing about a picture that is absent, so that case is ruled out first.
  if ((job.videoFlags & kJobStreamDisabled) || job.videoStream == -2 || task.inputInfo.videoStreams.empty())
    return false;
  return !job.videoCopied;
}
