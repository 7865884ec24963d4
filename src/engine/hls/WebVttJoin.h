#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The WebVTT segments of one subtitle rendition joined into one file whose
// cue times start where the media starts, as the encoder reads a second input.
struct WebVttJoin {
  QByteArray text;  // a whole WebVTT file; empty when there is no cue
  int cues = 0;
  int badSegment = -1;  // index of a segment that is not WebVTT text
};

// `mediaStartTicks` is the first presentation time of the media (90 kHz), when
// known: cue times mapped by X-TIMESTAMP-MAP are taken relative to it. Cues
// that several segments repeat (one that spans a boundary) are kept once.
// With `cutMs` the file starts that far in: earlier cues go, one that spans
// the cut starts at 0.
WebVttJoin JoinWebVttSegments(const std::vector<QByteArray>& segments, std::optional<int64_t> mediaStartTicks,
                              int64_t cutMs = 0);
