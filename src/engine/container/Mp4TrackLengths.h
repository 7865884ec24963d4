#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// How long each audio and video track of a written MP4 (or MOV, M4A, 3GP)
// file is, from its movie header alone: no tool start for a file of any size.
struct Mp4TrackLength {
  bool video = false;      // else audio
  int64_t durationUs = 0;  // 0 when the header does not say (a fragmented file)
};

// Empty when the file is no such file or its header cannot be read.
std::vector<Mp4TrackLength> ReadMp4TrackLengths(const QString& path);

// Whether an output of this extension is written in the MP4 family.
bool IsMp4FamilyExtension(const QString& extension);
