/*
 * Lets UniqueHandle own OpenSSL objects: one traits template takes the object type and its own
 * free function, treats null as the invalid handle and closes through that function, and each
 * alias binds one type to its matching free call.
 */
#pragma once
// UniqueHandle traits for the OpenSSL objects the account ciphers build and free.

#include "foundation/UniqueHandle.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

template <typename T, void (*Free)(T*)> struct OpensslTraits {
    using pointer = T*;
    static pointer Invalid() noexcept { return nullptr; }
    static bool IsValid(pointer h) noexcept { return h != nullptr; }
    static void Close(pointer h) noexcept { Free(h); }
};

using UniqueEvpPkey = UniqueHandle<OpensslTraits<EVP_PKEY, EVP_PKEY_free>>;
using UniqueEvpPkeyCtx = UniqueHandle<OpensslTraits<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using UniqueEvpCipherCtx = UniqueHandle<OpensslTraits<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using UniqueBignum = UniqueHandle<OpensslTraits<BIGNUM, BN_free>>;
using UniqueParamBuilder = UniqueHandle<OpensslTraits<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using UniqueParams = UniqueHandle<OpensslTraits<OSSL_PARAM, OSSL_PARAM_free>>;
