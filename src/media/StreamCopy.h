#pragma once

#include <QString>

class CEncodeJob;
class CMediaStreamInfo;

// The codec a given encoder produces ("libx264" -> "h264"); empty when unknown.
QString CodecProducedByEncoder(const QString& encoderName);

// Whether the job itself (its settings, cut and changes) rules out copying
// any stream, whatever the source holds.
bool RulesOutStreamCopy(const CEncodeJob& job);

// Decides, stream by stream, whether the job can copy the source's stream
// instead of encoding it, and rewrites the job for the copied ones: the codec
// becomes "copy" and the options only an encoder uses are left out. Runs after
// the preset was applied, so the job already holds what the preset asks for.
// A stream is copied only when the job allows it, nothing asks the picture or
// the sound to change, the preset keeps the source's quality and size, rate
// and channels, and the chosen encoder would produce the source's codec.
void ApplyStreamCopy(CEncodeJob& job, const CMediaStreamInfo* videoSource, const CMediaStreamInfo* audioSource);
