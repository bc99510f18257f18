#pragma once
// Decoding the service's replies: the outer JSON object {"code", "message", "data"} and the RSA-protected payload
// in "data", whose numbers arrive as decimal text.

#include <json/json.h>

#include <string>

enum class ReplyKind {
    NotJson,    // the transfer failed, or the body is not JSON
    ParseError, // JSON, but "code" (or, on a refusal, "message") is not of a usable type
    Refused,    // a code other than API_CODE_SUCCESS
    Success,
};

struct DecodedReply {
    ReplyKind kind = ReplyKind::NotJson;
    bool codeRead = false;
    int code = 0;        // valid when codeRead; a missing "code" reads as 0
    std::string message; // the refusal's "message" (UTF-8); a missing one reads as ""
    Json::Value root;
};

// Parses text as JSON; false for anything else (including nesting too deep to parse).
[[nodiscard]] bool ParseJson(const std::string& text, Json::Value* out);

// Decodes the outer reply.
DecodedReply DecodeReply(const std::string& text);

// The decrypted "data" of a successful reply, decrypted as the saved account values are: "" for a missing or
// empty one, a text shorter than 64 characters as it is, and blocks that do not decrypt dropped. False when
// "data" is an object or an array.
[[nodiscard]] bool DecryptDataText(const Json::Value& root, std::string* text);

// The decrypted "data" parsed: true only for a JSON object.
[[nodiscard]] bool DecryptPayload(const Json::Value& root, Json::Value* payload);

// A numeric payload field: decimal text (leading blanks, a sign, digits; 0 when there are none). False when the
// member is missing or not a string.
[[nodiscard]] bool ReadDecimal(const Json::Value& object, const char* key, long* out);
[[nodiscard]] bool ReadDecimal(const Json::Value& object, const char* key, int* out);

// A text payload field: a missing member reads as "", a number or true/false as its text form; false for an
// object or an array.
[[nodiscard]] bool ReadText(const Json::Value& object, const char* key, std::string* out);
