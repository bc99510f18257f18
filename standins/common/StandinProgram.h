#pragma once
// What the stand-in programs (Torv.exe, openvpn.exe, update.exe) share: their command line and their scripted end.

#include <string>

// The process's whole command line as Windows hands it over, in UTF-8.
std::string CommandLineUtf8();

// The arguments of a command line that starts with a program name (quoted or not): the text after that name and
// the blanks that follow it.
std::string ArgumentsAfterProgramName(const std::string& commandLine);

// Applies the program's VELKARO_<NAME>_FAIL script (see ScriptedExit): "exit" ends the process here, a delayed
// end arms a timer thread, an unknown script is logged as "BadFailScript" and ends the process with code 2. Each
// scripted end is logged as "Exit" with its code first.
void ApplyScriptedExit(const wchar_t* failVariable, const wchar_t* logVariable);
