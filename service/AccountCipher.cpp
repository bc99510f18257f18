#include "service/AccountCipher.h"

#include "foundation/Base64.h"
#include "foundation/Md5.h"
#include "foundation/StringUtil.h"
#include "service/KeyMaterial.h"
#include "service/OpensslHandles.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 128;
constexpr size_t kChunkBytes = 117; // the most PKCS#1 v1.5 carries in a 1024-bit block
constexpr size_t kBlockHexChars = kBlockBytes * 2;

UniqueEvpPkey BuildRsaKey(bool withPrivate) {
    UniqueBignum n(BN_bin2bn(kRsaModulus, sizeof(kRsaModulus), nullptr));
    UniqueBignum e(BN_bin2bn(kRsaPublicExponent, sizeof(kRsaPublicExponent), nullptr));
    UniqueBignum d(BN_bin2bn(kRsaPrivateExponent, sizeof(kRsaPrivateExponent), nullptr));
    UniqueParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!n || !e || !d || !builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) ||
        (withPrivate && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_D, d.get())))
        return UniqueEvpPkey();
    UniqueParams params(OSSL_PARAM_BLD_to_param(builder.get()));
    UniqueEvpPkeyCtx context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    UniqueEvpPkey key;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), key.put(), withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) <= 0)
        return UniqueEvpPkey();
    return key;
}

// The keys are built once: they never change, and OpenSSL lets any number of threads use one key object.
EVP_PKEY* PublicKey() {
    static const UniqueEvpPkey key = BuildRsaKey(false);
    return key.get();
}

EVP_PKEY* PrivateKey() {
    static const UniqueEvpPkey key = BuildRsaKey(true);
    return key.get();
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Two characters at a time: the leading hex digits of each pair make one byte (a pair that starts with
// something else gives 0); a last single digit is read alone.
std::vector<unsigned char> HexToBytes(const std::string& hex) {
    std::vector<unsigned char> bytes((hex.size() + 1) / 2, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int value = 0;
        for (size_t j = i * 2; j < hex.size() && j < i * 2 + 2 && IsHexDigit(hex[j]); ++j)
            value = value * 16 + HexValue(hex[j]);
        bytes[i] = static_cast<unsigned char>(value);
    }
    return bytes;
}

// Appends the block's plain text up to its first zero byte; false when the block is not our ciphertext.
bool DecryptBlock(EVP_PKEY* key, const unsigned char* block, std::string* plain) {
    UniqueEvpPkeyCtx context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0)
        return false;
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
    // A wrong block must fail, not turn into random bytes.
    unsigned int implicitRejection = 0;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicitRejection),
                           OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX_set_params(context.get(), params);
#endif
    unsigned char out[kBlockBytes] = {};
    size_t length = sizeof(out);
    if (EVP_PKEY_decrypt(context.get(), out, &length, block, kBlockBytes) <= 0)
        return false;
    plain->append(reinterpret_cast<const char*>(out), ::strnlen(reinterpret_cast<const char*>(out), length));
    return true;
}

} // namespace

std::string RsaEncryptHex(const std::string& plain) {
    std::string hex;
    EVP_PKEY* key = PublicKey();
    if (plain.empty() || key == nullptr)
        return hex;
    try {
        static const char digits[] = "0123456789abcdef";
        for (size_t offset = 0; offset < plain.size(); offset += kChunkBytes) {
            unsigned char chunk[kChunkBytes] = {};
            const size_t take = plain.size() - offset < kChunkBytes ? plain.size() - offset : kChunkBytes;
            std::memcpy(chunk, plain.data() + offset, ::strnlen(plain.data() + offset, take));
            UniqueEvpPkeyCtx context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
            unsigned char block[kBlockBytes] = {};
            size_t length = sizeof(block);
            if (!context || EVP_PKEY_encrypt_init(context.get()) <= 0 ||
                EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
                EVP_PKEY_encrypt(context.get(), block, &length, chunk, sizeof(chunk)) <= 0)
                continue;
            for (size_t i = 0; i < length; ++i) {
                hex += digits[block[i] >> 4];
                hex += digits[block[i] & 0xF];
            }
        }
    } catch (...) {
        // Out of memory: what was built so far is the result.
    }
    return hex;
}

std::string RsaDecryptHex(const std::string& hex) {
    if (hex.size() < 64)
        return hex;
    std::string plain;
    EVP_PKEY* key = PrivateKey();
    if (key == nullptr)
        return plain;
    try {
        const std::vector<unsigned char> bytes = HexToBytes(hex);
        for (size_t block = 0; block < hex.size() / kBlockHexChars; ++block)
            DecryptBlock(key, bytes.data() + block * kBlockBytes, &plain);
    } catch (...) {
        // Out of memory: what was decrypted so far is the result.
    }
    return plain;
}

std::string AesEncryptToBase64(const std::string& plain) {
    if (plain.empty())
        return plain;
    UniqueEvpCipherCtx context(EVP_CIPHER_CTX_new());
    // ECB with OpenSSL's padding is exactly the PKCS#7 fill and block-by-block encryption the key name needs.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, kMachineKeyAesKey, nullptr) != 1)
        return std::string();
    try {
        std::vector<unsigned char> cipher(plain.size() + 16);
        int written = 0;
        int tail = 0;
        if (EVP_EncryptUpdate(context.get(), cipher.data(), &written,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) != 1 ||
            EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &tail) != 1)
            return plain;
        return Base64Encode(cipher.data(), written + tail);
    } catch (...) {
        return plain;
    }
}

std::wstring MachineKeyFromGuid(const std::wstring& machineGuid) {
    const std::string digest = CMd5A().GetStringMd5(WideToAnsi(machineGuid));
    return Utf8ToWide(AesEncryptToBase64(digest.substr(0, 16)));
}
