#pragma once
// The ciphers of the saved account values and of the service's replies: RSA-1024 with the built-in key pair in
// hex text, and AES-128 with the built-in key for the machine key.
//
// Hex ciphertext is a run of 128-byte RSA blocks (PKCS#1 v1.5), each written as 256 lower-case hex digits. The
// plain text is cut into 117-byte chunks, a short last chunk filled up with zero bytes, so a decrypted text ends
// at its first zero byte.

#include <string>

// Encrypts with the public key; "" for "". A chunk ends early at a zero byte inside it.
std::string RsaEncryptHex(const std::string& plain);

// Decrypts with the private key, forgiving as saved registry values need: "" gives "", a text shorter than 64
// characters comes back unchanged (values saved in plain text), and a block that does not decrypt adds nothing.
std::string RsaDecryptHex(const std::string& hex);

// AES-128-ECB with PKCS#7 padding under the built-in key, then Base64; "" for "" or when the key is refused.
std::string AesEncryptToBase64(const std::string& plain);

// The name of the registry value that holds the token on this machine: the machine GUID in the ANSI code page,
// its MD5, the first 16 hex digits of that, encrypted and encoded by AesEncryptToBase64. 44 characters.
std::wstring MachineKeyFromGuid(const std::wstring& machineGuid);
