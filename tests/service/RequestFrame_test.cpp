/*
 * Table-driven checks of the service protocol: URL escaping in two letter cases, the signed form
 * body, the kind, code and message read from a raw reply, and payload fields read as decimals or
 * texts.
 */
#include "service/ReplyDecoder.h"
#include "service/RequestFrame.h"

#include <gtest/gtest.h>

// Unreserved bytes pass unchanged, a space becomes + and every other byte becomes %XX; the signed
// form uses lower-case hex and also lower-cases the letters, so AZaz09 becomes azaz09.
TEST(RequestFrame, url_encoding_sends_upper_and_signs_lower_case_escapes) {
    const struct {
        std::string value;
        const char* sent;
        const char* signedForm;
    } cases[] = {
        {"Li Lei+1", "Li+Lei%2B1", "li+lei%2b1"},
        {"\xE4\xB8\xAD", "%E4%B8%AD", "%e4%b8%ad"}, // the UTF-8 bytes of one Chinese character
        {"", "", ""},
        {"AZaz09-_.~", "AZaz09-_.~", "azaz09-_.~"},
        {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e", "a%2fb%3fc%3dd%26e"},
        {std::string("\x00\x7F\xFF", 3), "%00%7F%FF", "%00%7f%ff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncode(c.value), c.sent) << c.value;
        EXPECT_EQ(UrlEncodeLower(c.value), c.signedForm) << c.value;
    }
}

// Fields keep their given order and sign comes last; signedText carries the lower-case escapes,
// has no sign field and has a fixed text appended directly after the last value.
TEST(RequestFrame, signed_form_keeps_order_puts_the_time_stamp_raw_and_appends_the_signature) {
    const SignedForm single = BuildSignedForm({{"ts", "1700000000", true}, {"username", "Li Lei+1"}});
    EXPECT_EQ(single.body, "ts=1700000000&username=Li+Lei%2B1&sign=738402c0cab5b526241700c37361068e");
    EXPECT_EQ(single.signedText, "ts=1700000000&username=li+lei%2b1Hq7Zr2Wm9Tx4Kc6L");

    // An empty value still writes its name and =, as password= shows.
    const SignedForm empty =
        BuildSignedForm({{"password", ""}, {"ts", "1700000000", true}, {"username", "\xE4\xB8\xAD a~b_c.d-e"}});
    EXPECT_EQ(empty.body, "password=&ts=1700000000&username=%E4%B8%AD+a~b_c.d-e&sign=eec712a4254ebb874e78c443b04ac4ce");
}

// Unparsable text is NotJson; code 10001 is Success; another code such as 10006, no code (read as
// 0) or a bare null is Refused; a non-number code, a non-string message or a top-level array or
// number is ParseError, and codeRead tells whether the code was read before that.
TEST(ReplyDecoder, outer_reply_kinds) {
    const struct {
        const char* text;
        ReplyKind kind;
        bool codeRead;
        int code;
        const char* message;
    } cases[] = {
        {"", ReplyKind::NotJson, false, 0, ""},
        {"<html>bad gateway</html>", ReplyKind::NotJson, false, 0, ""},
        {R"({"code":10001,"message":"","data":""})", ReplyKind::Success, true, 10001, ""},
        {R"({"code":10006,"message":"账号或密码错误"})", ReplyKind::Refused, true, 10006, "账号或密码错误"},
        {R"({"message":"no code"})", ReplyKind::Refused, true, 0, "no code"},
        {"null", ReplyKind::Refused, true, 0, ""},
        {R"({"code":"10001"})", ReplyKind::ParseError, false, 0, ""},
        {R"({"code":{"n":1}})", ReplyKind::ParseError, false, 0, ""},
        {R"({"code":10004,"message":["x"]})", ReplyKind::ParseError, true, 10004, ""},
        {"[1,2]", ReplyKind::ParseError, false, 0, ""},
        {"5", ReplyKind::ParseError, false, 0, ""},
    };
    for (const auto& c : cases) {
        const DecodedReply reply = DecodeReply(c.text);
        EXPECT_EQ(reply.kind, c.kind) << c.text;
        EXPECT_EQ(reply.codeRead, c.codeRead) << c.text;
        EXPECT_EQ(reply.code, c.code) << c.text;
        EXPECT_EQ(reply.message, c.message) << c.text;
    }
}

// Nesting too deep for the parser, whether bare or under code, must come back as NotJson.
TEST(ReplyDecoder, nesting_beyond_the_parser_limit_is_not_json_instead_of_an_exception) {
    EXPECT_EQ(DecodeReply(std::string(100000, '[')).kind, ReplyKind::NotJson);
    EXPECT_EQ(DecodeReply("{\"code\":" + std::string(5000, '[') + std::string(5000, ']') + "}").kind,
              ReplyKind::NotJson);
}

TEST(ReplyDecoder, payload_fields_numbers_as_decimal_text_and_texts) {
    Json::Value payload;
    ASSERT_TRUE(
        ParseJson(R"({"id":" 12","neg":"-7x","abc":"abc","num":7,"obj":{},"arr":[],"t":true,"s":"中"})", &payload));
    const struct {
        const char* key;
        bool ok;
        long value;
    } numbers[] = {
        {"id", true, 12},  {"neg", true, -7},     {"abc", true, 0}, {"num", false, 0},
        {"obj", false, 0}, {"missing", false, 0}, {"t", false, 0},
    };
    // Only string values count: " 12" gives 12, "-7x" gives -7 and "abc" succeeds with 0; numbers,
    // objects, booleans and missing keys fail.
    for (const auto& c : numbers) {
        long value = 0;
        EXPECT_EQ(ReadDecimal(payload, c.key, &value), c.ok) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    const struct {
        const char* key;
        bool ok;
        const char* value;
    } texts[] = {
        {"s", true, "中"},     {"num", true, "7"}, {"t", true, "true"},
        {"missing", true, ""}, {"obj", false, ""}, {"arr", false, ""},
    };
    // Strings, numbers and booleans become text and a missing key an empty text; only objects and
    // arrays fail.
    for (const auto& c : texts) {
        std::string value;
        EXPECT_EQ(ReadText(payload, c.key, &value), c.ok) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}
