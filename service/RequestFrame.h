#pragma once
// The form body of an API request: percent encoding and the MD5 signature the service checks.
//
// Each value is sent percent-encoded and signed in a second rendering of the same parameters in which every
// encoded value is lower-cased; the signing key follows the signed text directly.

#include <string>
#include <vector>

// Appended to the signed text before its MD5 is taken.
inline constexpr char kSigningKey[] = "Hq7Zr2Wm9Tx4Kc6L";

// One form parameter. A raw value (the time stamp) is put into both texts as it is.
struct FormParam {
    const char* name;
    std::string value;
    bool raw = false;
};

// The upper-case hex digit of value (0 to 15).
char HexDigit(int value);

// Letters, digits and "-_.~" stay, a space becomes "+", every other byte "%XX" with upper-case digits.
std::string UrlEncode(const std::string& value);

// UrlEncode, then the whole result lower-cased: the form in which values are signed.
std::string UrlEncodeLower(const std::string& value);

struct SignedForm {
    std::string body;       // posted: the parameters, then "&sign=" and the signature
    std::string signedText; // never sent: the lower-cased parameters followed by the key
};

// Renders the parameters in the given order (each endpoint fixes it: ascending by name) and signs them.
SignedForm BuildSignedForm(const std::vector<FormParam>& params);
