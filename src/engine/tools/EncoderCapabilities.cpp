/*
 * Works out which encoders and muxers an ffmpeg build offers, and names the first one a job or
 * preset would lack. A query tries the cheapest source first: the table in memory, then the ini
 * file on disk, then two runs of the tool whose text is parsed. Both stores go by path, size and
 * modification time, so a replaced binary no longer matches its old answers. The two checks at the
 * end look only at the capabilities handed to them and start nothing.
 */
#include "engine/tools/EncoderCapabilities.h"

#include "catalog/AudioCodec.h"
#include "catalog/MediaCodec.h"
#include "catalog/MediaFormat.h"
#include "catalog/MediaPreset.h"
#include "catalog/MediaTypes.h"
#include "catalog/VideoCodec.h"
#include "media/EncodeJob.h"
#include "services/Process.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <mutex>

namespace {

// The names in the second column of the lines after the separator line
// that starts with `separator`.
QSet<QString> NamesAfterSeparator(const QString& text, QLatin1String separator)
{
  // For the line "V....D libx264 H.264 encoder" the fields are the flags, then "libx264", which is
  // the name kept. Without a separator line nothing is collected and the set stays empty.
  QSet<QString> names;
  bool listing = false;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (!listing) {
      // The line has to be dashes throughout. Until it comes, legend lines such as "V..... =
      // Video" are passed over; their second column would otherwise add "=" as a name.
      listing = line.startsWith(separator) && line.count(QLatin1Char('-')) == line.size();
      continue;
    }
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 2)
      continue;
    // One entry may carry several names: "a,b" adds "a" and "b", since the checks below look up
    // single names exactly.
    for (const QString& name : fields[1].split(QLatin1Char(','), Qt::SkipEmptyParts))
      names.insert(name);
  }
  return names;
}

// The key of both caches. Touching the file changes it even when the bytes are the same, which
// costs no more than one new query.
QString Identity(const QString& path)
{
  const QFileInfo info(path);
  return QStringLiteral("%1|%2|%3")
      .arg(info.absoluteFilePath())
      .arg(info.size())
      .arg(info.lastModified().toMSecsSinceEpoch());
}

std::mutex& CacheLock()
{
  static std::mutex lock;
  return lock;
}

// Hold CacheLock() while using the returned table: it is shared by all threads that query.
QHash<QString, EncoderCapabilities>& Cache()
{
  static QHash<QString, EncoderCapabilities> cache;
  return cache;
}

// A failed run gives empty text, which parses to an empty set and so leaves the tool unknown. The
// time limit is 20 seconds per listing.
QString RunListing(const QString& path, const QString& what)
{
  QByteArray output;
  RunProcessOptions options;
  options.standardOutput = &output;
  options.timeoutMs = 20000;
  if (RunProcess(path, {QStringLiteral("-hide_banner"), what}, nullptr, options) != 0)
    return {};
  return QString::fromLocal8Bit(output);
}

// Asking the tool costs two of its starts on every command line, so what one
// build of it can write is kept on disk beside the other answers about it.
QString DiskCachePath()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Brindlow/Tessaly/tools.ini");
}

// Leaves `tool` untouched when it returns false, so the caller can go on to fill it from the tool
// itself.
bool ReadDiskCache(const QString& identity, EncoderCapabilities& tool)
{
  const QSettings cache(DiskCachePath(), QSettings::IniFormat);
  if (cache.value(QStringLiteral("Capabilities/Build")).toString() != identity)
    return false;
  const QStringList encoders = cache.value(QStringLiteral("Capabilities/Encoders")).toStringList();
  const QStringList muxers = cache.value(QStringLiteral("Capabilities/Muxers")).toStringList();
  // The same condition a fresh answer must meet to count as known: both lists hold something.
  if (encoders.isEmpty() || muxers.isEmpty())
    return false;
  tool.encoders = QSet<QString>(encoders.begin(), encoders.end());
  tool.muxers = QSet<QString>(muxers.begin(), muxers.end());
  tool.known = true;
  return true;
}

// The file has room for one build: writing a second build's answer replaces the first one's.
void WriteDiskCache(const QString& identity, const EncoderCapabilities& tool)
{
  QSettings cache(DiskCachePath(), QSettings::IniFormat);
  QStringList encoders(tool.encoders.begin(), tool.encoders.end());
  QStringList muxers(tool.muxers.begin(), tool.muxers.end());
  // A QSet has no fixed order; sorting makes the same answer produce the same text in the file.
  encoders.sort();
  muxers.sort();
  cache.setValue(QStringLiteral("Capabilities/Build"), identity);
  cache.setValue(QStringLiteral("Capabilities/Encoders"), encoders);
  cache.setValue(QStringLiteral("Capabilities/Muxers"), muxers);
}

// An empty name or "copy" means no encoder is needed for the stream, so there is nothing to look
// up.
bool IsEncoded(const QString& codec)
{
  return !codec.isEmpty() && codec != QLatin1String("copy");
}

}  // namespace

QSet<QString> ParseEncoderList(const QString& text)
{
  return NamesAfterSeparator(text, QLatin1String("------"));
}

QSet<QString> ParseMuxerList(const QString& text)
{
  return NamesAfterSeparator(text, QLatin1String("--"));
}

EncoderCapabilities QueryEncoderCapabilities(const QString& encoderPath)
{
  if (encoderPath.isEmpty() || !QFileInfo(encoderPath).isFile())
    return {};
  const QString identity = Identity(encoderPath);
  {
    // The lock is released before the disk and the tool are used, so a slow run does not hold up
    // other lookups. Two threads that both miss may both ask, and the later insert replaces the
    // earlier one.
    const std::lock_guard lock(CacheLock());
    if (auto found = Cache().constFind(identity); found != Cache().constEnd())
      return *found;
  }
  EncoderCapabilities tool;
  if (!ReadDiskCache(identity, tool)) {
    tool.encoders = ParseEncoderList(RunListing(encoderPath, QStringLiteral("-encoders")));
    tool.muxers = ParseMuxerList(RunListing(encoderPath, QStringLiteral("-muxers")));
    // A tool that lists nothing is not understood: it stays unknown, and is asked again next time.
    tool.known = !tool.encoders.isEmpty() && !tool.muxers.isEmpty();
    if (tool.known)
      WriteDiskCache(identity, tool);
  }
  const std::lock_guard lock(CacheLock());
  Cache().insert(identity, tool);
  return tool;
}

// Gives an unknown tool when the build has not been queried in this process; the answer on disk is
// not consulted here.
EncoderCapabilities CachedEncoderCapabilities(const QString& encoderPath)
{
  if (encoderPath.isEmpty())
    return {};
  const QString identity = Identity(encoderPath);
  const std::lock_guard lock(CacheLock());
  return Cache().value(identity);
}

QString MissingForJob(const CEncodeJob& job, const EncoderCapabilities& tool)
{
  if (!tool.known)
    return {};
  // Checked in the order video, audio, container, and only the first gap is reported.
  for (const QString& codec : {job.videoCodec, job.audioCodec}) {
    if (IsEncoded(codec) && !tool.encoders.contains(codec))
      return QStringLiteral("this ffmpeg has no encoder '%1'").arg(codec);
  }
  if (!job.outputFormat.isEmpty() && !tool.muxers.contains(job.outputFormat))
    return QStringLiteral("this ffmpeg cannot write the container '%1'").arg(job.outputFormat);
  return {};
}

QString MissingForPreset(const CMediaFormat& format, const CMediaPreset& preset, const EncoderCapabilities& tool)
{
  if (!tool.known)
    return {};
  const MediaPresetRecord& record = preset.record;
  // The codec pointer may be null, and a disabled stream needs no encoder: a preset with its video
  // switched off passes even if the tool lacks that video encoder.
  const struct {
    const CMediaCodec* codec;
    bool disabled;
  } streams[] = {{preset.videoCodec, (record.videoFlags & kJobStreamDisabled) != 0},
                 {preset.audioCodec, (record.audioFlags & kJobStreamDisabled) != 0}};
  for (const auto& stream : streams) {
    // The null test has to stay first, as the later conditions read through the pointer.
    if (stream.codec && !stream.disabled && IsEncoded(stream.codec->encoderName) &&
        !tool.encoders.contains(stream.codec->encoderName))
      return QStringLiteral("This ffmpeg has no encoder '%1' for %2.")
          .arg(stream.codec->encoderName, stream.codec->name);
  }
  if (!format.muxerName.isEmpty() && !tool.muxers.contains(format.muxerName))
    return QStringLiteral("This ffmpeg cannot write %1 files ('%2').").arg(format.name, format.muxerName);
  return {};
}
