#include "catalog/HlsFormat.h"

#include "media/EncodeJob.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

CHlsFormat::~CHlsFormat() = default;

int CHlsFormat::ApplyToTask(CEncodeJob& job, const CMediaPreset& preset, const CMediaStreamInfo* videoSource,
                            const CMediaStreamInfo* audioSource)
{
  const int result = CMediaFormat::ApplyToTask(job, preset, videoSource, audioSource);
  if (result == 0)
    job.hlsListSize = 0;  // the playlist lists every segment
  return result;
}

void CHlsFormat::RemoveSegmentsWrittenSince(const QString& pattern, const QDateTime& since)
{
  // The segments carry final names; a failed or stopped run must not leave them behind.
  static const QString kSuffix = QStringLiteral("-%04d.ts");
  if (!pattern.endsWith(kSuffix))
    return;
  const QString stem = pattern.left(pattern.size() - kSuffix.size());
  for (int n = 0;; ++n) {
    const QFileInfo segment(stem + QString::asprintf("-%04d.ts", n));
    if (!segment.exists())
      break;
    if (segment.lastModified().toUTC() >= since)
      QFile::remove(segment.filePath());
  }
}
