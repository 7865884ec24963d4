/*
 * Presents one segment, a whole file or a range of it, as a random-access device of plain bytes.
 * OpenSegment checks file and range and, when a key is given, decrypts just the last block to
 * learn the padding, so m_size is the plain length before the device opens. readData then maps
 * plain positions onto the cipher blocks around them, reading through ReadCipher, which adds the
 * range's offset.
 */
#include "engine/hls/SegmentBytes.h"

#include "engine/container/SegmentCipher.h"
#include "engine/container/SegmentFiles.h"

#include <algorithm>

namespace {

constexpr qint64 kBlock = SegmentCipher::kKeyBytes;

}  // namespace

CSegmentBytes::~CSegmentBytes() = default;

bool CSegmentBytes::Fail(const QString& problem)
{
  m_problem = problem;
  m_file.close();
  return false;
}

bool CSegmentBytes::OpenSegment(const QString& path, qint64 rangeOffset, qint64 rangeLength, const QByteArray& key,
                                const QByteArray& iv)
{
  close();
  m_problem.clear();
  if (const QString problem = LocalFileProblem(path); !problem.isEmpty())
    return Fail(problem == QLatin1String("missing") ? QStringLiteral("is missing") : problem);
  m_file.setFileName(path);
  if (!m_file.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("cannot be read (%1)").arg(m_file.errorString()));
  const qint64 fileSize = m_file.size();
  m_offset = std::max<qint64>(0, rangeOffset);
  // A range at 1000 of length 500 in a file of 1200 bytes is refused as running 300 bytes past the
  // end.
  if (m_offset > fileSize || (rangeLength >= 0 && m_offset + rangeLength > fileSize))
    return Fail(QStringLiteral("is cut short (its byte range runs %1 bytes past the end of the file)")
                    .arg(m_offset + std::max<qint64>(0, rangeLength) - fileSize));
  m_size = rangeLength >= 0 ? rangeLength : fileSize - m_offset;
  m_key = key;
  m_iv = iv;
  if (!m_key.isEmpty()) {
    if (m_size == 0)
      return Fail(QStringLiteral("is empty"));
    if (m_size % kBlock != 0)
      return Fail(QStringLiteral("is cut short or not encrypted (not whole cipher blocks)"));
    // The padding at the end tells both the plain length and whether the key fits.
    const QByteArray ends = ReadCipher(std::max<qint64>(0, m_size - 2 * kBlock), std::min<qint64>(m_size, 2 * kBlock));
    QByteArray plain;
    // Each block is chained to the cipher block before it, so the last one needs its predecessor,
    // or the IV when it is the only block.
    const QByteArray before = ends.size() > kBlock ? ends.left(kBlock) : m_iv;
    if (!SegmentCipher::DecryptAes128Blocks(m_key, before, ends.right(kBlock), plain) || plain.size() != kBlock)
      return Fail(QStringLiteral("cannot be decrypted"));
    const int pad = static_cast<unsigned char>(plain.back());
    // Each padding byte holds the padding's length: 48 cipher bytes ending in five bytes of value
    // 5 leave 43 plain ones.
    if (pad < 1 || pad > kBlock ||
        std::any_of(plain.end() - pad, plain.end(), [pad](char c) { return static_cast<unsigned char>(c) != pad; }))
      return Fail(QStringLiteral("does not decrypt with its key (damaged, cut short, or not encrypted)"));
    m_size -= pad;
  }
  return QIODevice::open(QIODevice::ReadOnly);
}

QByteArray CSegmentBytes::ReadCipher(qint64 from, qint64 length)
{
  if (!m_file.seek(m_offset + from))
    return {};
  return m_file.read(length);
}

qint64 CSegmentBytes::readData(char* data, qint64 maxSize)
{
  const qint64 at = pos();
  // Clamping to m_size keeps the padding, and file bytes beyond the range, from the reader.
  const qint64 length = std::min(maxSize, m_size - at);
  if (length <= 0)
    return 0;
  if (m_key.isEmpty()) {
    const QByteArray bytes = ReadCipher(at, length);
    std::copy(bytes.begin(), bytes.end(), data);
    return bytes.size();
  }
  // Whole blocks around the piece, each decrypted with the cipher block before it.
  const qint64 first = at / kBlock * kBlock;
  // Ten bytes at position 20 give first 16 and end 32: 32 bytes are read from 0, the first 16 only
  // for chaining, and the copy starts 4 bytes into the plain text.
  const qint64 end = (at + length + kBlock - 1) / kBlock * kBlock;
  const QByteArray cipher = ReadCipher(first == 0 ? 0 : first - kBlock, end - first + (first == 0 ? 0 : kBlock));
  if (cipher.size() != end - first + (first == 0 ? 0 : kBlock))
    return -1;
  QByteArray plain;
  if (!SegmentCipher::DecryptAes128Blocks(m_key, first == 0 ? m_iv : cipher.left(kBlock),
                                          first == 0 ? cipher : cipher.mid(kBlock), plain))
    return -1;
  std::copy_n(plain.constData() + (at - first), length, data);
  return length;
}
