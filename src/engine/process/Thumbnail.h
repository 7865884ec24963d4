#pragma once

#include "media/EncodeJob.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <atomic>

// Thumbnails are kept this small so that a list of a thousand rows stays light.
inline constexpr int kThumbnailWidth = 128;
inline constexpr int kThumbnailHeight = 72;

// The encoder job that writes one frame of `path`, taken at atMs (0: the
// first), to picturePath as a JPEG picture; no audio. With a box, the encoder
// scales the frame to fit it, proportions kept.
CEncodeJob MakeThumbnailJob(const QString& path, const QString& picturePath, int atMs, const QSize& box = {});

// Pictures are kept as the encoder wrote them (JPEG): the engine never
// decodes one, the front end that shows it does.

// Replaces `picture` with one frame of the media file at its own size. 0, or
// -1 (picture unchanged) when the encoder fails, is stopped or writes no picture.
int ExtractFrame(const QString& path, QByteArray& picture, int atMs, const std::atomic<int>* stopFlag);

// Replaces `picture` with one frame of the media file, scaled to fit 128 x 72
// with its proportions kept. 0, or -1 (picture unchanged) when the encoder
// fails, is stopped or writes no picture.
int MakeThumbnail(const QString& path, QByteArray& picture, int atMs, const std::atomic<int>* stopFlag);
// As MakeThumbnail, scaled to fit `box` instead.
int MakeFrame(const QString& path, QByteArray& picture, int atMs, const QSize& box, const std::atomic<int>* stopFlag);

// Whether the bytes begin as a picture the encoder writes (JPEG, or PNG).
bool LooksLikePicture(const QByteArray& bytes);
