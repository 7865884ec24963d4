#pragma once

#include <QByteArray>
#include <QFile>

#include <vector>

// The boxes of an MP4 (or MOV) file, read from its bytes without a tool.
struct Mp4Box {
  QByteArray type;
  qint64 body = 0;  // where its contents start in the bytes
  qint64 end = 0;
};

// The boxes in bytes[from, to); stops at the first that does not fit.
std::vector<Mp4Box> Mp4Children(const QByteArray& bytes, qint64 from, qint64 to);
const Mp4Box* FindMp4Box(const std::vector<Mp4Box>& boxes, const char* type);

// The file's top-level moov box, whole; empty when there is none or it is
// larger than `maxBytes`. `fragmented`, when given, says that a moof box
// (samples of fragments, not of the moov) comes before the end.
QByteArray ReadMp4Moov(QFile& file, qint64 maxBytes, bool* fragmented = nullptr);
