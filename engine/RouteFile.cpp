#include "engine/RouteFile.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};

std::string Trimmed(const std::string& text) {
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// inet_addr, telling the one address that is INADDR_NONE from text that is no address at all.
bool ParseAddress(const std::string& text, ULONG* address) {
    *address = ::inet_addr(text.c_str());
    return !text.empty() && (*address != INADDR_NONE || text == "255.255.255.255");
}

// "A mask B": the destination is everything before the character in front of "mask", the mask everything after
// "mask" and the character behind it. Blanks and the line break around either are not part of the address.
RouteEntry ParseRouteLine(const std::string& line, size_t maskAt) {
    RouteEntry entry;
    entry.line = line;
    entry.destinationText = Trimmed(line.substr(0, maskAt > 0 ? maskAt - 1 : 0));
    entry.maskText = maskAt + 5 < line.size() ? Trimmed(line.substr(maskAt + 5)) : std::string();
    entry.valid = ParseAddress(entry.destinationText, &entry.destination) && ParseAddress(entry.maskText, &entry.mask);
    return entry;
}

} // namespace

bool ReadRouteFileLines(const std::wstring& path, std::vector<std::string>* lines) {
    lines->clear();
    const std::unique_ptr<FILE, FileCloser> file(::_wfopen(path.c_str(), L"rt"));
    if (!file)
        return false;
    char buffer[kRouteLineChars + 1];
    while (std::fgets(buffer, sizeof(buffer), file.get()) != nullptr)
        lines->emplace_back(buffer);
    return true;
}

RoutePlan ParseRouteLines(const std::vector<std::string>& lines) {
    RoutePlan plan;
    size_t next = 0;
    if (!lines.empty()) {
        if (lines[0].find("black") != std::string::npos) {
            plan.black = true;
            return plan;
        }
        if (lines[0].find("route") != std::string::npos)
            next = 1;
    }
    for (; next < lines.size(); ++next) {
        const std::string& line = lines[next];
        if (line.find("black") != std::string::npos)
            break;
        const size_t maskAt = line.find("mask");
        if (maskAt != std::string::npos)
            plan.routes.push_back(ParseRouteLine(line, maskAt));
    }
    return plan;
}
