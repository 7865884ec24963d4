#pragma once

#include <QString>

class CConvertTask;
class CEncodeJob;
class CMediaFormat;
class CMediaFormatCatalog;
class CMediaInfo;
class CMediaPreset;
class CPreparedPlaylist;

// The format and preset a convert task names (FindFormat, FindPreset). 0, or
// -1 with both null when the format is unknown or has no preset at all.
int FindTaskFormat(const CMediaFormatCatalog& catalog, const CConvertTask& task, CMediaFormat*& format,
                   CMediaPreset*& preset);

// The encoder job of a convert task whose inputs are probed: filled from the
// task to write `outputPath` and prepared by the format for the preset from
// the probes the task holds. Nothing is probed or run. The one place a run
// and a dry run get their job from. Without `streamCopy` every stream is
// encoded. `input` stands for the task's input probe when given. 0, or -1
// with a one-line reason.
int BuildConvertJob(CConvertTask& task, CMediaFormat& format, const CMediaPreset& preset, const QString& outputPath,
                    CEncodeJob& job, QString* failure = nullptr, bool streamCopy = true,
                    const CMediaInfo* input = nullptr);

// Adds the playlist's text renditions to a job whose output has a picture,
// converted to the container's text codec. Returns what the result should
// say when the container cannot hold them ("subtitles left out: ..."), else
// an empty text.
QString AddPlaylistSubtitles(CEncodeJob& job, const CMediaFormat& format, CPreparedPlaylist& playlist,
                             const CMediaInfo& input);

// Whether a task's run encodes a picture (a copied or absent picture does
// not count), judged from the probe the task holds. A convert task whose
// input is not probed counts as one that does; a merge never does.
bool TaskEncodesVideo(CConvertTask& task, const CMediaFormatCatalog& catalog);
