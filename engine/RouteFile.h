#pragma once
// The route file of mode 2: the address ranges the service wants carried through the VPN connection.
//
// Text lines. The first line either contains "black" (no routes at all), or "route" (a header, skipped), or is
// already a route line. A route line reads "A.B.C.D mask E.F.G.H"; a line that contains "black" ends the list,
// lines without "mask" are skipped.

#include <winsock2.h>

#include <string>
#include <vector>

// One route line: the text as read and its two addresses (network byte order).
struct RouteEntry {
    std::string line;
    std::string destinationText;
    std::string maskText;
    ULONG destination = 0;
    ULONG mask = 0;
    bool valid = false; // both addresses parsed
};

struct RoutePlan {
    bool black = false; // the first line said "black": add nothing
    std::vector<RouteEntry> routes;
};

// Longest piece read as one line, in characters; a longer line is read as several pieces.
inline constexpr size_t kRouteLineChars = 511;

// Reads the file as text lines of at most kRouteLineChars characters (line breaks kept, CR LF read as LF);
// false when the file cannot be opened.
[[nodiscard]] bool ReadRouteFileLines(const std::wstring& path, std::vector<std::string>* lines);

// The routes of the file's lines.
RoutePlan ParseRouteLines(const std::vector<std::string>& lines);
