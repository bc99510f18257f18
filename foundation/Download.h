#pragma once
// The download routine of the client: one URL into one file.

// Fetches url with one GET into the file at path. An existing file is kept without any request unless
// replaceExisting; a replaced file stays as it was until the new one has fully arrived. True when the file at
// path is the one asked for (kept, or downloaded with a status of 200 to 300).
[[nodiscard]] bool DownloadToFile(const char* url, const wchar_t* path, const bool& replaceExisting);
