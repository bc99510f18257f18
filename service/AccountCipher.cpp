#include "service/AccountCipher.h"

#include "foundation/Base64.h"
#include "foundation/Md5.h"
#include "foundation/StringUtil.h"
#include "service/KeyMaterial.h"
#include "service/OpensslHandles.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 128;
constexpr size_t kChunkBytes = 117; // the most PKCS#1 v1.5 carries in a 1024-bit block
constexpr size_t kBlockHexChars = kBlockBytes * 2;

using UniqueBnCtx = UniqueHandle<OpensslTraits<BN_CTX, BN_CTX_free>>;

// The CRT parameters of the private key: its primes p and q, dp = d mod (p-1), dq = d mod (q-1) and
// qinv = q^-1 mod p. With them OpenSSL decrypts with two half-size exponentiations instead of one full one.
struct CrtParameters {
    UniqueBignum p, q, dp, dq, qinv;
};

// Factors n from the exponents (e * d - 1 is a multiple of lcm(p-1, q-1)): for a base g, the square roots of 1
// reached by squaring g^r, with e * d - 1 = 2^t * r and r odd, include one other than +-1 for most g, and
// gcd(that root - 1, n) is a prime. False when the numbers are no RSA key or OpenSSL fails.
bool DeriveCrtParameters(const BIGNUM* n, const BIGNUM* e, const BIGNUM* d, CrtParameters* crt) {
    UniqueBnCtx context(BN_CTX_new());
    UniqueBignum r(BN_new()), nMinusOne(BN_dup(n)), g(BN_new()), y(BN_new()), x(BN_new()), one(BN_new());
    UniqueBignum p(BN_new()), q(BN_new()), rem(BN_new()), pMinusOne(BN_new()), qMinusOne(BN_new());
    if (!context || !r || !nMinusOne || !g || !y || !x || !one || !p || !q || !rem || !pMinusOne || !qMinusOne ||
        !BN_one(one.get()) || !BN_sub_word(nMinusOne.get(), 1) || !BN_mul(r.get(), e, d, context.get()) ||
        !BN_sub_word(r.get(), 1) || BN_is_zero(r.get()))
        return false;
    int t = 0;
    while (!BN_is_odd(r.get())) {
        if (!BN_rshift1(r.get(), r.get()))
            return false;
        ++t;
    }
    bool found = false;
    for (BN_ULONG base = 2; base < 100 && !found; ++base) {
        if (!BN_set_word(g.get(), base) || !BN_mod_exp(y.get(), g.get(), r.get(), n, context.get()))
            return false;
        if (BN_is_one(y.get()) || BN_cmp(y.get(), nMinusOne.get()) == 0)
            continue;
        for (int i = 1; i <= t && !found; ++i) {
            if (!BN_mod_sqr(x.get(), y.get(), n, context.get()))
                return false;
            if (BN_is_one(x.get())) {
                // y is a square root of 1 other than +-1.
                if (!BN_sub_word(y.get(), 1) || !BN_gcd(p.get(), y.get(), n, context.get()))
                    return false;
                found = true;
            } else if (BN_cmp(x.get(), nMinusOne.get()) == 0) {
                break;
            } else {
                BN_copy(y.get(), x.get());
            }
        }
    }
    if (!found || BN_is_one(p.get()) || BN_cmp(p.get(), n) == 0 ||
        !BN_div(q.get(), rem.get(), n, p.get(), context.get()) || !BN_is_zero(rem.get()))
        return false;
    crt->dp.reset(BN_new());
    crt->dq.reset(BN_new());
    crt->qinv.reset(BN_mod_inverse(nullptr, q.get(), p.get(), context.get()));
    if (!crt->dp || !crt->dq || !crt->qinv || !BN_sub(pMinusOne.get(), p.get(), one.get()) ||
        !BN_sub(qMinusOne.get(), q.get(), one.get()) ||
        !BN_mod(crt->dp.get(), d, pMinusOne.get(), context.get()) ||
        !BN_mod(crt->dq.get(), d, qMinusOne.get(), context.get()))
        return false;
    crt->p = std::move(p);
    crt->q = std::move(q);
    return true;
}

UniqueEvpPkey BuildRsaKey(bool withPrivate) {
    UniqueBignum n(BN_bin2bn(kRsaModulus, sizeof(kRsaModulus), nullptr));
    UniqueBignum e(BN_bin2bn(kRsaPublicExponent, sizeof(kRsaPublicExponent), nullptr));
    UniqueBignum d(BN_bin2bn(kRsaPrivateExponent, sizeof(kRsaPrivateExponent), nullptr));
    UniqueParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!n || !e || !d || !builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) ||
        (withPrivate && !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_D, d.get())))
        return UniqueEvpPkey();
    // Without its CRT parameters the private key still decrypts, only about three times slower.
    CrtParameters crt;
    if (withPrivate && DeriveCrtParameters(n.get(), e.get(), d.get(), &crt) &&
        (!OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, crt.p.get()) ||
         !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, crt.q.get()) ||
         !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, crt.dp.get()) ||
         !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, crt.dq.get()) ||
         !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, crt.qinv.get())))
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
