/*
 * Client side of the control port declared in DevService.h. Each helper sends a request through
 * HttpClient and checks for status 200 and a JSON reply whose "ok" is true. A failed check marks
 * the running test as failed but does not stop it, and the helper still returns what it parsed.
 */
#include "tests/service/DevService.h"

#include "service/HttpClient.h"
#include "service/ReplyDecoder.h"

#include <gtest/gtest.h>

namespace devservice {

namespace {

constexpr char kControlUrl[] = "http://127.0.0.1:8479";

// Uses EXPECT rather than ASSERT, so it returns a Json::Value even after a failed check.
Json::Value Call(const std::string& path, int method, const std::string& body) {
    HttpClient client;
    EXPECT_TRUE(client.Init());
    client.SetPostData(body.c_str());
    std::string text;
    const int status = client.Request(kControlUrl + path, method, &text, "Content-Type: application/json", L"");
    Json::Value reply;
    EXPECT_EQ(status, 200) << path << ": " << text;
    EXPECT_TRUE(ParseJson(text, &reply) && reply["ok"].asBool()) << path << ": " << text;
    return reply;
}

} // namespace

Json::Value Get(const std::string& path) {
    return Call(path, HttpClient::kGet, "");
}

Json::Value Post(const std::string& path, const Json::Value& body) {
    Json::StreamWriterBuilder writer;
    // An empty indentation writes the body as compact single-line JSON.
    writer["indentation"] = "";
    return Call(path, HttpClient::kPost, Json::writeString(writer, body));
}

void Reset() {
    Post("/reset");
}

void Script(const std::string& path, const Json::Value& replies, const std::string& host) {
    Json::Value request;
    request["path"] = path;
    // A single reply object is wrapped in a one-element array, so the control port always receives
    // an array.
    if (replies.isArray()) {
        request["replies"] = replies;
    } else {
        request["replies"] = Json::Value(Json::arrayValue);
        request["replies"].append(replies);
    }
    if (!host.empty())
        request["host"] = host;
    Post("/script", request);
}

void ChangeSettings(const Json::Value& settings) {
    Post("/settings", settings);
}

Json::Value Log(const std::string& path) {
    std::string query;
    // Only '/' is percent-encoded, so "/a/b" becomes "%2Fa%2Fb"; other characters go as they are.
    for (const char c : path)
        query += c == '/' ? std::string("%2F") : std::string(1, c);
    return Get(path.empty() ? "/log" : "/log?path=" + query)["entries"];
}

Json::Value Reply(const std::string& json) {
    Json::Value value;
    EXPECT_TRUE(ParseJson(json, &value)) << json;
    return value;
}

std::string FormValue(const Json::Value& entry, const std::string& name, bool raw) {
    // Fields are [name, value] pairs; the first with the name wins.
    for (const Json::Value& field : entry[raw ? "raw_form" : "form"]) {
        if (field[0].asString() == name)
            return field[1].asString();
    }
    return "<missing>";
}

std::string FormNames(const Json::Value& entry) {
    std::string names;
    for (const Json::Value& field : entry["raw_form"])
        names += (names.empty() ? "" : ",") + field[0].asString();
    return names;
}

std::string HeaderValue(const Json::Value& entry, const std::string& name) {
    for (const Json::Value& header : entry["headers"]) {
        if (header[0].asString() == name)
            return header[1].asString();
    }
    return "<missing>";
}

} // namespace devservice
