#pragma once
// The call logs of the stand-ins: one line per call or event, its name and arguments, tab-separated.

#include <string>
#include <vector>

// Appends one line to the log file named by the environment variable logVariable: the fields escaped
// (EscapeField) and joined by tabs, in UTF-8, ending with CR LF. Nothing happens when the variable is unset or
// empty, or when the write fails: logging never changes what a stand-in does.
void AppendCallLog(const wchar_t* logVariable, const std::vector<std::string>& fields) noexcept;

// The lines of a call log, each split into its unescaped fields; empty when the file is missing.
std::vector<std::vector<std::string>> ReadCallLog(const std::wstring& path);
