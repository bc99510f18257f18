#pragma once
// The log of the service test program, for tests that check what was logged.

#include "foundation/WriteLogFile.h"

#include <string>

// Everything logged so far (UTF-16 text, byte-order mark first).
std::wstring ReadTestLog();

// What was logged after the log held mark characters.
std::wstring ReadTestLogSince(size_t mark);
