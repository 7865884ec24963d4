#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

// The plain bytes of one segment as its playlist names it: a whole file or a
// byte range of one, decrypted on the way when the segment is AES-128. Read
// in pieces from anywhere, so that a check looks at both ends of a segment
// without reading, or decrypting, its middle.
class CSegmentBytes final : public QIODevice {
 public:
  CSegmentBytes() = default;
  ~CSegmentBytes() override;
  Q_DISABLE_COPY_MOVE(CSegmentBytes)

  // `rangeLength` -1: the file from `rangeOffset` on. `key` empty: plain
  // bytes. False with Problem() set ("is missing", "is cut short (...)", ...),
  // phrased to follow "segment".
  bool OpenSegment(const QString& path, qint64 rangeOffset = 0, qint64 rangeLength = -1, const QByteArray& key = {},
                   const QByteArray& iv = {});
  const QString& Problem() const { return m_problem; }

  qint64 size() const override { return m_size; }
  bool isSequential() const override { return false; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  bool Fail(const QString& problem);
  // Raw cipher bytes [from, from + length) of the segment.
  QByteArray ReadCipher(qint64 from, qint64 length);

  QFile m_file;
  qint64 m_offset = 0;
  qint64 m_size = 0;
  QByteArray m_key;
  QByteArray m_iv;
  QString m_problem;
};
