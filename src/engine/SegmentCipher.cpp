/*
 * Derives the initialisation vector of an AES-128 media segment and decrypts the segment in CBC
 * mode with OpenSSL. SegmentIv returns an empty array for a malformed attribute, which
 * DecryptAes128 then refuses by its size.
 */
#include "SegmentCipher.h"

#include <openssl/evp.h>

#include <memory>

namespace SegmentCipher {

QByteArray SegmentIv(const QString& ivAttribute, int64_t sequence)
{
  QByteArray iv(kKeyBytes, '\0');
  // Without an attribute the sequence number serves, big-endian in the last eight bytes: 258 ends
  // in 01 02, with zeros before.
  if (ivAttribute.isEmpty()) {
    for (int i = 0; i < 8; ++i)
      iv[kKeyBytes - 1 - i] = static_cast<char>((static_cast<uint64_t>(sequence) >> (8 * i)) & 0xff);
    return iv;
  }
  QString digits = ivAttribute.trimmed();
  if (!digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    return {};
  digits = digits.mid(2);
  if (digits.isEmpty() || digits.size() > 2 * kKeyBytes)
    return {};
  // Fewer digits are a smaller number: zeros in front.
  digits = QString(2 * kKeyBytes - digits.size(), QLatin1Char('0')) + digits;
  for (QChar c : digits) {
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
      return {};
  }
  return QByteArray::fromHex(digits.toLatin1());
}

bool DecryptAes128(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted, QByteArray& plain)
{
  // Cleared first so that a failure leaves no old data behind; `plain` must therefore not be the
  // same object as an input.
  plain.clear();
  if (key.size() != kKeyBytes || iv.size() != kKeyBytes || encrypted.isEmpty() || encrypted.size() % kKeyBytes != 0)
    return false;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                &EVP_CIPHER_CTX_free);
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return false;
  QByteArray out(encrypted.size() + kKeyBytes, Qt::Uninitialized);
  int written = 0;
  int last = 0;
  // The final call checks and strips the padding, so a wrong key usually fails here. 32 bytes with
  // 5 of padding yield 16 + 11 = 27.
  if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(encrypted.data()),
                        static_cast<int>(encrypted.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
    return false;
  out.truncate(written + last);
  plain = std::move(out);
  return true;
}

}  // namespace SegmentCipher
