/*
 * Decrypts AES-128-CBC segments through OpenSSL's EVP functions and works out the IV they need.
 * The two public decrypt calls differ in padding alone and share Decrypt, which gets its function
 * table from Crypto. That table is set up once and kept for the life of the process, while each
 * decryption has a cipher context of its own. A malformed IV attribute yields an empty IV, which
 * Decrypt then refuses by its size.
 */
#include "engine/container/SegmentCipher.h"

#include <openssl/evp.h>

#include <memory>
#include <type_traits>

#ifdef TESSALY_CRYPTO_LIBRARY
#include <dlfcn.h>
#endif

namespace {

// The few cipher functions used, found in libcrypto.
struct CryptoFunctions {
  // Each pointer takes its type from the OpenSSL header, so a call through it is checked like a
  // direct one. Crypto hands the table out when all seven are set.
  decltype(&EVP_CIPHER_CTX_new) contextNew = nullptr;
  decltype(&EVP_CIPHER_CTX_free) contextFree = nullptr;
  decltype(&EVP_aes_128_cbc) aes128Cbc = nullptr;
  decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
  decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
  decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
};

// Null when libcrypto cannot be loaded. Where the build names the library it
// is opened on first use: most runs decrypt nothing and need not load it.
const CryptoFunctions* Crypto()
{
  // A static local is initialised once even when several threads arrive together. A failure is
  // kept too: later calls get null without another attempt to load.
  static const CryptoFunctions* const loaded = []() -> const CryptoFunctions* {
    static CryptoFunctions functions;
#ifdef TESSALY_CRYPTO_LIBRARY
    // The handle is not closed after a successful load, because the stored pointers must stay
    // valid.
    void* library = ::dlopen(TESSALY_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library)
      return nullptr;
    const auto find = [library](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      return function != nullptr;
    };
    if (!find(functions.contextNew, "EVP_CIPHER_CTX_new") || !find(functions.contextFree, "EVP_CIPHER_CTX_free") ||
        !find(functions.aes128Cbc, "EVP_aes_128_cbc") || !find(functions.decryptInit, "EVP_DecryptInit_ex") ||
        !find(functions.decryptUpdate, "EVP_DecryptUpdate") || !find(functions.decryptFinal, "EVP_DecryptFinal_ex") ||
        !find(functions.setPadding, "EVP_CIPHER_CTX_set_padding"))
      return nullptr;
#else
    functions = {&EVP_CIPHER_CTX_new, &EVP_CIPHER_CTX_free, &EVP_aes_128_cbc,           &EVP_DecryptInit_ex,
                 &EVP_DecryptUpdate,  &EVP_DecryptFinal_ex, &EVP_CIPHER_CTX_set_padding};
#endif
    return &functions;
  }();
  return loaded;
}

// CBC over whole blocks; `padded`: the last block ends in PKCS#7 padding,
// checked and removed.
bool Decrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted, QByteArray& plain, bool padded)
{
  // Cleared first, so that a failure leaves no bytes of an earlier segment behind.
  plain.clear();
  if (key.size() != SegmentCipher::kKeyBytes || iv.size() != SegmentCipher::kKeyBytes || encrypted.isEmpty() ||
      encrypted.size() % SegmentCipher::kKeyBytes != 0)
    return false;
  const CryptoFunctions* crypto = Crypto();
  if (!crypto)
    return false;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(crypto->contextNew(),
                                                                                crypto->contextFree);
  if (!context || crypto->decryptInit(context.get(), crypto->aes128Cbc(), nullptr,
                                      reinterpret_cast<const unsigned char*>(key.data()),
                                      reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return false;
  // Padding is on by default in OpenSSL and is turned off after the context has been initialised.
  // Left on, a run of blocks from mid-segment would fail the check at its end.
  if (!padded)
    crypto->setPadding(context.get(), 0);
  // OpenSSL may write up to one block more than the input during an update, hence the spare 16
  // bytes.
  QByteArray out(encrypted.size() + SegmentCipher::kKeyBytes, Qt::Uninitialized);
  int written = 0;
  int last = 0;
  if (crypto->decryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                            reinterpret_cast<const unsigned char*>(encrypted.data()),
                            static_cast<int>(encrypted.size())) != 1 ||
      crypto->decryptFinal(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
    return false;
  // With padding, the update holds back the last block until the final call has checked it. For 20
  // plain bytes in 32 encrypted ones, written is 16 and last is 4.
  out.truncate(written + last);
  plain = std::move(out);
  return true;
}

}  // namespace

namespace SegmentCipher {

QByteArray SegmentIv(const QString& ivAttribute, int64_t sequence)
{
  QByteArray iv(kKeyBytes, '\0');
  if (ivAttribute.isEmpty()) {
    // The number fills the last eight bytes, lowest byte last, and the first eight stay zero.
    // Sequence 258 puts 1 in byte 14 and 2 in byte 15.
    for (int i = 0; i < 8; ++i)
      iv[kKeyBytes - 1 - i] = static_cast<char>((static_cast<uint64_t>(sequence) >> (8 * i)) & 0xff);
    return iv;
  }
  QString digits = ivAttribute.trimmed();
  if (!digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    return {};
  digits = digits.mid(2);
  // At most 32 digits fit in 16 bytes. "0x1F" becomes thirty zeros and 1F, so its value lands in
  // the last byte.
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
  return Decrypt(key, iv, encrypted, plain, true);
}

// On success the plain bytes are as many as the encrypted ones; any padding in the last block of a
// segment stays in them.
bool DecryptAes128Blocks(const QByteArray& key, const QByteArray& iv, const QByteArray& encrypted, QByteArray& plain)
{
  return Decrypt(key, iv, encrypted, plain, false);
}

}  // namespace SegmentCipher
