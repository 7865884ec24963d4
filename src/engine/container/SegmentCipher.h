#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// AES-128 as HLS uses it: CBC with PKCS#7 padding, one 16-byte key per
// #EXT-X-KEY. Keys are secrets: nothing here logs them or hands them on.
namespace SegmentCipher {

inline constexpr int kKeyBytes = 16;

// The IV of a segment: the tag's IV attribute ("0x" and up to 32 hex digits),
// else the segment's media sequence number as a big-endian 128-bit number.
// Empty when the attribute is not a hexadecimal number of at most 128 bits.
QByteArray SegmentIv(const QString& ivAttribute, int64_t sequence);

// The plain bytes of a segment; false when the key or IV is not 16 bytes or
// the padding is wrong (the wrong key, or a segment cut short).
bool DecryptAes128(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted, QByteArray& plain);
// Whole blocks from anywhere in a segment, without the padding check: `iv` is
// the cipher block before them (the segment's IV for the first).
bool DecryptAes128Blocks(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted, QByteArray& plain);

}  // namespace SegmentCipher
