#pragma once

#include <QSet>
#include <QString>

class CEncodeJob;
class CMediaFormat;
class CMediaPreset;

// What the encoder tool can write: its encoders and its muxers, as it lists
// them itself. Unknown until the tool has been asked; an unknown tool is
// never held against a job.
struct EncoderCapabilities {
  bool known = false;
  QSet<QString> encoders;
  QSet<QString> muxers;
};

// The names of `ffmpeg -encoders` and `-muxers` listings; empty when the
// text is not such a listing.
QSet<QString> ParseEncoderList(const QString& text);
QSet<QString> ParseMuxerList(const QString& text);

// Asks the tool at the path, once per identity of the file (path, size and
// modification time); later calls answer from memory. It runs the tool and
// waits: never call it on the user-interface thread.
EncoderCapabilities QueryEncoderCapabilities(const QString& encoderPath);
// What a query for the tool has found, without running anything.
EncoderCapabilities CachedEncoderCapabilities(const QString& encoderPath);

// Why the tool cannot run the job ("" when it can, or when it is unknown).
QString MissingForJob(const CEncodeJob& job, const EncoderCapabilities& tool);
// The same for a preset of a format, from its codecs' encoders and the container.
QString MissingForPreset(const CMediaFormat& format, const CMediaPreset& preset, const EncoderCapabilities& tool);
