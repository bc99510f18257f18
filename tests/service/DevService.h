#pragma once
// The local service's control port (plain HTTP on 127.0.0.1:8479): reset, scripted replies and the request log.
// Every call fails the running test when the control port does not answer with "ok".

#include <json/json.h>

#include <string>

namespace devservice {

Json::Value Get(const std::string& path);
Json::Value Post(const std::string& path, const Json::Value& body = Json::Value(Json::objectValue));

// Seeded state and settings, no scripts, empty log.
void Reset();
// Queues replies (one reply object, or an array of them) for requests to path, optionally only those naming host.
void Script(const std::string& path, const Json::Value& replies, const std::string& host = "");
void ChangeSettings(const Json::Value& settings);
// Logged requests, oldest first; an empty path gives every path.
Json::Value Log(const std::string& path = "");

// One reply object from a JSON text (keeps the tables of cases short).
Json::Value Reply(const std::string& json);

// The value of name in a logged request's "form" (decoded) or "raw_form" (as sent); "<missing>" when absent.
std::string FormValue(const Json::Value& entry, const std::string& name, bool raw = false);
// The names of a logged request's form fields in the order sent.
std::string FormNames(const Json::Value& entry);
// A logged request's header value; "<missing>" when absent.
std::string HeaderValue(const Json::Value& entry, const std::string& name);

} // namespace devservice
