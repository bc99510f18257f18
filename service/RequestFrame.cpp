/*
 * Builds the signed form body of an API request. UrlEncode percent-encodes each byte.
 * UrlEncodeLower lower-cases that whole result for the signing copy. BuildSignedForm renders every
 * parameter into both texts side by side, appends the key to the signed text and adds its MD5 to
 * the body as the last field.
 */
#include "service/RequestFrame.h"

#include "foundation/Md5.h"
#include "foundation/StringUtil.h"

char HexDigit(int value) {
    // Masking with 0xF keeps the index among the 16 digits, so a larger value wraps instead of
    // reading past the string.
    return "0123456789ABCDEF"[value & 0xF];
}

std::string UrlEncode(const std::string& value) {
    std::string out;
    out.reserve(value.size() * 3);
    for (const char c : value) {
        // The byte is made unsigned so that bytes from 0x80 up compare and shift as 128 to 255,
        // not as negative values.
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= 'A' && byte <= 'Z') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            // For example, byte 0xE4 gives '%', then HexDigit(14) 'E', then HexDigit(4) '4', which
            // makes "%E4"; the signed copy turns it into "%e4".
            out += '%';
            out += HexDigit(byte >> 4);
            out += HexDigit(byte & 0xF);
        }
    }
    return out;
}

std::string UrlEncodeLower(const std::string& value) {
    return ConvertCase(false, UrlEncode(value));
}

SignedForm BuildSignedForm(const std::vector<FormParam>& params) {
    SignedForm form;
    for (const FormParam& param : params) {
        // Both texts grow together, so checking the body alone places the '&' in each before every
        // parameter but the first.
        if (!form.body.empty()) {
            form.body += '&';
            form.signedText += '&';
        }
        form.body += param.name;
        form.body += '=';
        form.body += param.raw ? param.value : UrlEncode(param.value);
        form.signedText += param.name;
        form.signedText += '=';
        form.signedText += param.raw ? param.value : UrlEncodeLower(param.value);
    }
    form.signedText += kSigningKey;
    form.body += "&sign=";
    form.body += CMd5A().GetStringMd5(form.signedText);
    return form;
}
