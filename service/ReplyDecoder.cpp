/*
 * Turns the service's reply text into a DecodedReply and reads its members: DecodeReply parses it
 * and classifies it by its code, DecryptDataText and DecryptPayload recover the RSA-encrypted
 * "data", and ReadDecimal and ReadText pull single members from a decrypted object, answering
 * false instead of throwing on a value of the wrong shape.
 */
#include "service/ReplyDecoder.h"

#include "service/AccountCipher.h"
#include "service/ServiceTypes.h"

#include <cstdlib>
#include <memory>

bool ParseJson(const std::string& text, Json::Value* out) {
    static const Json::CharReaderBuilder builder;
    try {
        // A reader keeps the state of one parse, so every parse has its own.
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        return reader->parse(text.data(), text.data() + text.size(), out, nullptr);
    } catch (const std::exception&) {
        // The parser throws instead of failing when the nesting is deeper than its limit.
        return false;
    }
}

DecodedReply DecodeReply(const std::string& text) {
    DecodedReply reply;
    if (!ParseJson(text, &reply.root))
        return reply;
    // Set once the text parses, so a root that is neither object nor null, or a code that asInt
    // cannot convert (it throws), returns as ParseError with codeRead still false.
    reply.kind = ReplyKind::ParseError;
    if (!reply.root.isObject() && !reply.root.isNull())
        return reply;
    const Json::Value& root = reply.root;
    try {
        reply.code = root["code"].asInt();
        reply.codeRead = true;
        if (reply.code != API_CODE_SUCCESS) {
            reply.message = root["message"].asString();
            reply.kind = ReplyKind::Refused;
            return reply;
        }
    } catch (const Json::Exception&) {
        return reply;
    }
    reply.kind = ReplyKind::Success;
    return reply;
}

bool DecryptDataText(const Json::Value& root, std::string* text) {
    text->clear();
    const Json::Value& data = root["data"];
    // Objects and arrays are refused first because asString throws on them; strings, numbers,
    // booleans and null convert.
    if (data.isObject() || data.isArray())
        return false;
    *text = RsaDecryptHex(data.asString());
    return true;
}

bool DecryptPayload(const Json::Value& root, Json::Value* payload) {
    std::string plain;
    return DecryptDataText(root, &plain) && ParseJson(plain, payload) && payload->isObject();
}

bool ReadDecimal(const Json::Value& object, const char* key, long* out) {
    const Json::Value& value = object[key];
    if (!value.isString())
        return false;
    *out = std::strtol(value.asCString(), nullptr, 10);
    return true;
}

bool ReadDecimal(const Json::Value& object, const char* key, int* out) {
    long value = 0;
    if (!ReadDecimal(object, key, &value))
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool ReadText(const Json::Value& object, const char* key, std::string* out) {
    const Json::Value& value = object[key];
    if (value.isObject() || value.isArray())
        return false;
    *out = value.asString();
    return true;
}
