// Each third-party library links statically and does its one job under Wine.
#include <curl/curl.h>
#include <json/json.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <unzip.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns a C free function into a deleter type, so unique_ptr frees the OpenSSL object with the
// matching call.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

// Returns the named big-number parameter of a key as big-endian bytes of minimal length; the
// BIGNUM fetched from the key is freed on return.
std::vector<unsigned char> BnBytes(const EVP_PKEY* key, const char* name) {
    BIGNUM* raw = nullptr;
    EVP_PKEY_get_bn_param(key, name, &raw);
    BnPtr bn(raw);
    std::vector<unsigned char> bytes(BN_num_bytes(bn.get()));
    BN_bn2bin(bn.get(), bytes.data());
    return bytes;
}

// Builds an RSA key pair from the modulus, the public exponent and the private exponent alone;
// returns a null pointer if the key could not be made.
PkeyPtr KeyFromBytes(const std::vector<unsigned char>& n, const std::vector<unsigned char>& e,
                     const std::vector<unsigned char>& d) {
    BnPtr bn_n(BN_bin2bn(n.data(), static_cast<int>(n.size()), nullptr));
    BnPtr bn_e(BN_bin2bn(e.data(), static_cast<int>(e.size()), nullptr));
    BnPtr bn_d(BN_bin2bn(d.data(), static_cast<int>(d.size()), nullptr));
    // The BIGNUMs are declared earlier, so they outlive the parameter list built from them and are
    // freed when the function returns.
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, bn_n.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, bn_e.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_D, bn_d.get());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(ctx.get());
    EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params);
    // The parameter list and the builder belong to this function; only the key passes to the
    // caller.
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return PkeyPtr(key);
}

// A zip with one stored entry, built byte by byte so the test needs no tool.
std::string StoredZip(const std::string& name, const std::string& body) {
    // Fields are written little-endian, as the zip format requires: u32 of 0x12345678 appends the
    // bytes 78 56 34 12.
    auto u16 = [](std::string& s, unsigned v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, unsigned long v) {
        u16(s, v & 0xFFFF);
        u16(s, (v >> 16) & 0xFFFF);
    };
    // Stored entries still carry a CRC, which minizip checks once the entry has been read to the
    // end.
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    std::string zip;
    // Local file header, 30 bytes: version, flags, method 0 (stored), time, date, CRC, compressed
    // and uncompressed size (equal when stored), name length and no extra field.
    u32(zip, 0x04034b50);
    u16(zip, 10), u16(zip, 0), u16(zip, 0), u16(zip, 0), u16(zip, 0x21);
    u32(zip, crc), u32(zip, body.size()), u32(zip, body.size());
    u16(zip, name.size()), u16(zip, 0);
    zip += name + body;
    // The central directory starts right after the local entry: for "hello.txt" and a 16-byte body
    // that is 30 + 9 + 16 = 55.
    const size_t central = zip.size();
    // Central directory header, 46 bytes plus the name; the last field is the local header's
    // offset, 0 because the entry opens the file.
    u32(zip, 0x02014b50);
    u16(zip, 20), u16(zip, 10), u16(zip, 0), u16(zip, 0), u16(zip, 0), u16(zip, 0x21);
    u32(zip, crc), u32(zip, body.size()), u32(zip, body.size());
    u16(zip, name.size()), u16(zip, 0), u16(zip, 0), u16(zip, 0), u16(zip, 0);
    u32(zip, 0), u32(zip, 0);
    zip += name;
    const size_t central_size = zip.size() - central;
    // End of central directory record, 22 bytes: one entry on this disk and in all, then the
    // directory's size and offset, and an empty comment.
    u32(zip, 0x06054b50);
    u16(zip, 0), u16(zip, 0), u16(zip, 1), u16(zip, 1);
    u32(zip, central_size), u32(zip, central), u16(zip, 0);
    return zip;
}

// A read position over a zip held in a string; the string must outlive the archive handle.
struct MemoryFile {
    const std::string* data;
    size_t pos;
};

// The name minizip passes is ignored; the opaque pointer given to unzOpen2 supplies the data.
voidpf ZCALLBACK MemOpen(voidpf opaque, const char*, int) {
    return new MemoryFile{static_cast<const std::string*>(opaque), 0};
}
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* f = static_cast<MemoryFile*>(stream);
    // Reads are clamped to the bytes left, so a read at the end returns 0.
    const uLong n = static_cast<uLong>(std::min<size_t>(size, f->data->size() - f->pos));
    std::memcpy(buf, f->data->data() + f->pos, n);
    f->pos += n;
    return n;
}
long ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryFile*>(stream)->pos); }
// Moves to the offset from the start, from the current position or from the end, as the origin
// says, and always reports success.
long ZCALLBACK MemSeek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* f = static_cast<MemoryFile*>(stream);
    size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos : f->data->size();
    f->pos = base + offset;
    return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf stream) {
    // Frees the position made by MemOpen when minizip closes the archive.
    delete static_cast<MemoryFile*>(stream);
    return 0;
}
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

} // namespace

TEST(deps, curl_easy_handle_uses_openssl_and_zlib) {
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    // CURLSSLOPT_NATIVE_CA asks curl to use the Windows certificate store with OpenSSL.
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)), CURLE_OK);
    curl_easy_cleanup(curl);
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // The reported TLS backend and zlib version show that both were linked into curl.
    EXPECT_NE(std::string(info->ssl_version).find("OpenSSL"), std::string::npos);
    EXPECT_NE(info->libz_version, nullptr);
    curl_global_cleanup();
}

TEST(deps, jsoncpp_parses_a_reply) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string text = R"({"code":10001,"message":"ok","list":[{"id":"7"}]})";
    Json::Value root;
    std::string errors;
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors;
    EXPECT_EQ(root["code"].asInt(), 10001);
    EXPECT_EQ(root["list"][0]["id"].asString(), "7");
}

TEST(deps, openssl_rsa_key_built_from_bytes_round_trips) {
    PkeyCtxPtr gen(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    ASSERT_EQ(EVP_PKEY_keygen_init(gen.get()), 1);
    // A 1024-bit key gives 128-byte ciphertexts, which sizes the buffers below.
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(gen.get(), 1024), 1);
    EVP_PKEY* raw = nullptr;
    ASSERT_EQ(EVP_PKEY_generate(gen.get(), &raw), 1);
    PkeyPtr generated(raw);

    // The key is rebuilt from the exported modulus and exponents, so a round trip shows that
    // KeyFromBytes makes a usable private key.
    PkeyPtr key = KeyFromBytes(BnBytes(generated.get(), OSSL_PKEY_PARAM_RSA_N),
                               BnBytes(generated.get(), OSSL_PKEY_PARAM_RSA_E),
                               BnBytes(generated.get(), OSSL_PKEY_PARAM_RSA_D));
    ASSERT_NE(key, nullptr);

    const std::string plain = "token-123";
    PkeyCtxPtr enc(EVP_PKEY_CTX_new(key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_encrypt_init(enc.get()), 1);
    // PKCS#1 v1.5 padding is set on both sides so decryption undoes exactly what encryption
    // applied.
    EVP_PKEY_CTX_set_rsa_padding(enc.get(), RSA_PKCS1_PADDING);
    std::vector<unsigned char> cipher(128);
    size_t cipher_len = cipher.size();
    ASSERT_EQ(EVP_PKEY_encrypt(enc.get(), cipher.data(), &cipher_len,
                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size()),
              1);
    // RSA output is always the modulus length, 128 bytes here.
    EXPECT_EQ(cipher_len, 128u);

    PkeyCtxPtr dec(EVP_PKEY_CTX_new(key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_decrypt_init(dec.get()), 1);
    EVP_PKEY_CTX_set_rsa_padding(dec.get(), RSA_PKCS1_PADDING);
    std::vector<unsigned char> out(128);
    size_t out_len = out.size();
    // out_len goes in as the buffer size and comes back as the plaintext length.
    ASSERT_EQ(EVP_PKEY_decrypt(dec.get(), out.data(), &out_len, cipher.data(), cipher_len), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), out_len), plain);
}

TEST(deps, minizip_reads_an_archive_in_memory) {
    const std::string zip = StoredZip("hello.txt", "hello from a zip");
    zlib_filefunc_def funcs{};
    funcs.zopen_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.ztell_file = MemTell;
    funcs.zseek_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    // minizip hands this pointer to every callback; the archive reads the local string, which
    // outlives the handle.
    funcs.opaque = const_cast<std::string*>(&zip);
    unzFile archive = unzOpen2("memory", &funcs);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(unzLocateFile(archive, "hello.txt", 0), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(archive), UNZ_OK);
    char buffer[64] = {};
    const int n = unzReadCurrentFile(archive, buffer, sizeof(buffer));
    // A negative result means a read error and gives an empty string, which fails the comparison.
    EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "hello from a zip");
    // Closing the entry after reading it to the end is where minizip reports a CRC mismatch.
    EXPECT_EQ(unzCloseCurrentFile(archive), UNZ_OK);
    unzClose(archive);
}

TEST(deps, stb_image_decodes_a_png) {
    // A 1x1 PNG whose one pixel is opaque red.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53,
        0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
        0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
        0x44, 0xAE, 0x42, 0x60, 0x82};
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes the output RGBA whatever the file holds; channels still reports
    // the file's own count.
    unsigned char* pixels = stbi_load_from_memory(png, sizeof(png), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(pixels[0], 0xFF);
    EXPECT_EQ(pixels[1], 0x00);
    EXPECT_EQ(pixels[2], 0x00);
    EXPECT_EQ(pixels[3], 0xFF);
    stbi_image_free(pixels);
}
