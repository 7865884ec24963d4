#pragma once

#include <QString>

#include <atomic>

// The largest jump between consecutive packets of one audio or video stream
// of a written file: where a lost piece of the input left a hole that every
// check before the run missed. Read from an MP4's sample tables (no media is
// read) or from an MPEG-TS file's packet headers.
struct OutputGap {
  bool found = false;
  bool video = false;
  double atSeconds = 0;      // where on the output's timeline the hole starts
  double lengthSeconds = 0;  // the jump, a frame or an audio packet included
};

// The largest jump longer than the stream's minimum; nothing found for other
// containers, fragmented files and files that cannot be read, or when
// stopped. Sound runs on without a break; a picture may stand still as long
// as a segment lasts. MPEG-TS packs sound in packets of up to most of a
// second, so there the picture's minimum counts for both.
OutputGap FindOutputGap(const QString& path, double videoMinimumSeconds, double audioMinimumSeconds,
                        const std::atomic<int>* stopFlag = nullptr);

// "the output has a 4.0 s gap at 0:08"
QString DescribeOutputGap(const OutputGap& gap);
