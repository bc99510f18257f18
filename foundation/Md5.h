#pragma once
// MD5 (RFC 1321) digests as 32 lower-case hex characters: request signatures, the password digest, file checks.

#include <cstddef>
#include <cstdint>
#include <string>

// The running state of one digest; cleared to zero by the final step.
struct Md5Context {
    uint32_t state[4];        // chaining words A, B, C, D
    uint32_t count[2];        // message length in bits, low word first
    unsigned char buffer[64]; // the part of a block not yet transformed
};

// Stateless: build one on the stack per use; each digest works on its own Md5Context.
class CMd5A {
public:
    virtual ~CMd5A() = default;

    // Digest of every byte of the string, zero bytes included.
    std::string GetStringMd5(const std::string& bytes);

    // Digest of the file's content; "" when it cannot be opened. A read error ends the input early.
    std::string GetFileMd5(const std::wstring& path);

    // The steps of RFC 1321.
    void Init(Md5Context* context);
    void Update(Md5Context* context, const unsigned char* data, size_t length);
    void Final(unsigned char digest[16], Md5Context* context);
    void Transform(uint32_t state[4], const unsigned char block[64]);
};
