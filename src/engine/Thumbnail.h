#pragma once

#include "media/EncodeJob.h"

#include <QImage>
#include <QString>

#include <atomic>

// Thumbnails are kept this small so that a list of a thousand rows stays light.
inline constexpr int kThumbnailWidth = 128;
inline constexpr int kThumbnailHeight = 72;

// The encoder job that writes one frame of `path`, taken at atMs (0: the
// first), to picturePath as a picture; no audio.
CEncodeJob MakeThumbnailJob(const QString& path, const QString& picturePath, int atMs);

// Replaces `image` with one frame of the media file at its own size. 0, or -1
// (image unchanged) when the encoder fails, is stopped or writes nothing readable.
int ExtractFrame(const QString& path, QImage& image, int atMs, const std::atomic<int>* stopFlag);

// Replaces `image` with one frame of the media file, scaled to fit 128 x 72
// with its proportions kept. 0, or -1 (image unchanged) when the encoder
// fails, is stopped or writes nothing readable.
int MakeThumbnail(const QString& path, QImage& image, int atMs, const std::atomic<int>* stopFlag);
// As MakeThumbnail, scaled to fit `box` instead.
int MakeFrame(const QString& path, QImage& image, int atMs, const QSize& box, const std::atomic<int>* stopFlag);
