#pragma once
// The floor of RSA-1024 decryption: the same OpenSSL as the client, decrypting one PKCS#1 v1.5 block with a key that
// carries its CRT parameters, through a context made once.

#include "service/OpensslHandles.h"

#include <openssl/rsa.h>

namespace bench {

class FloorDecryption {
public:
    FloorDecryption() : key_(EVP_RSA_gen(1024)) {
        const unsigned char plain[] = "{\"token\":\"3f6c1e0b9d2a47f8a1c5e7b2d4f60918\"}";
        UniqueEvpPkeyCtx encrypt(key_ ? EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr) : nullptr);
        decrypt_.reset(key_ ? EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr) : nullptr);
        ready_ = encrypt && decrypt_ && EVP_PKEY_encrypt_init(encrypt.get()) > 0 &&
                 EVP_PKEY_CTX_set_rsa_padding(encrypt.get(), RSA_PKCS1_PADDING) > 0 &&
                 EVP_PKEY_encrypt(encrypt.get(), cipher_, &cipherLength_, plain, sizeof(plain) - 1) > 0 &&
                 EVP_PKEY_decrypt_init(decrypt_.get()) > 0 &&
                 EVP_PKEY_CTX_set_rsa_padding(decrypt_.get(), RSA_PKCS1_PADDING) > 0;
    }
    // False when the key or its contexts could not be made.
    bool Ready() const { return ready_; }
    // Decrypts the block once; the plaintext's length, 0 on failure.
    size_t Block() {
        unsigned char out[128];
        size_t length = sizeof(out);
        return EVP_PKEY_decrypt(decrypt_.get(), out, &length, cipher_, cipherLength_) > 0 ? length : 0;
    }

private:
    UniqueEvpPkey key_;
    UniqueEvpPkeyCtx decrypt_;
    unsigned char cipher_[128] = {};
    size_t cipherLength_ = sizeof(cipher_);
    bool ready_ = false;
};

} // namespace bench
