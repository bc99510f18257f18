/*
 * Answers network questions from two sources: the text of a netstat command run through a
 * CommandRunner, and adapter and interface tables read through an IpHelperApi, so both can be
 * replaced by fakes. GetPortOwnerPid runs the command and hands its output to
 * FindPortOwnerInNetstat, which splits it into lines with SplitNarrowString and reads numbers with
 * ReadNumber. The adapter functions copy each table into a local container and then choose by
 * interface index or by bytes received.
 */
#include "foundation/NetUtil.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sstream>

namespace {

// Reads a decimal number the way the C library does: leading spaces skipped, stops at the first non-digit.
long ReadNumber(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    long value = 0;
    // Digits stop being added once the value reaches 100000000, so a long run of digits cannot
    // overflow a long; text that starts with a non-digit gives 0.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000000)
        value = value * 10 + (text[at++] - '0');
    return value;
}

} // namespace

void SplitNarrowString(std::string text, std::deque<std::string>& out, const std::string& separator) {
    out.clear();
    if (text.empty())
        return;
    if (separator.empty()) {
        out.push_back(text);
        return;
    }
    size_t start = 0;
    // Example: "a,,b," split on "," gives "a", "", "b"; after the last comma start equals the
    // size, so no trailing piece is added.
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        out.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (start < text.size())
        out.push_back(text.substr(start));
}

int FindPortOwnerInNetstat(const std::string& text, int port) {
    std::deque<std::string> lines;
    SplitNarrowString(text, lines, "\n");
    for (const std::string& line : lines) {
        // Columns are runs of spaces apart; an address wider than its column leaves a single space.
        std::istringstream fields(line);
        std::string protocol, local, field, last;
        // Lines with fewer than two fields, such as blank lines, are skipped.
        if (!(fields >> protocol >> local))
            continue;
        // The PID is taken as the last field whether or not a State column is present, so UDP
        // lines, which have none, are read the same way.
        while (fields >> field)
            last = field;
        // The last colon is used so that an IPv6 local address such as [::]:8080 still yields its
        // port.
        const size_t colon = local.rfind(':');
        if (colon == std::string::npos || last.empty())
            continue;
        if (ReadNumber(local.substr(colon + 1)) == port)
            return static_cast<int>(ReadNumber(last));
    }
    return -1;
}

int GetPortOwnerPid(int port, CommandRunner& runner) {
    try {
        ::OutputDebugStringW(L"开始检查端口\n");
        wchar_t commandLine[128] = {};
        // The find filter only keeps lines that contain the number anywhere; the exact local-port
        // check is done by FindPortOwnerInNetstat.
        std::swprintf(commandLine, 128, L"cmd.exe /C netstat -ano | find \"%d\"", port);
        std::string output;
        // A failed run reports -1, the same answer as a port that no line owns.
        if (!runner.Run(commandLine, 2000, &output))
            return -1;
        ::OutputDebugStringA(output.c_str());
        return FindPortOwnerInNetstat(output, port);
    } catch (...) {
        return -1;
    }
}

std::string GetMacAddress(IpHelperApi& api) {
    std::vector<PhysicalAdapter> adapters;
    if (!api.ReadPhysicalAdapters(&adapters))
        return std::string();
    const PhysicalAdapter* chosen = nullptr;
    for (const PhysicalAdapter& adapter : adapters) {
        // Only 6-byte addresses qualify; the strict comparison keeps the first adapter listed when
        // two share the lowest index.
        if (adapter.address.size() == 6 && (chosen == nullptr || adapter.ifIndex < chosen->ifIndex))
            chosen = &adapter;
    }
    if (chosen == nullptr)
        return std::string();
    const std::vector<BYTE>& a = chosen->address;
    char text[18] = {};
    // The 18-byte buffer holds six hex pairs, five dashes and the terminator.
    std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

void GetAdapterInfoList(std::deque<IP_ADAPTER_INFO>& out, IpHelperApi& api) {
    std::deque<IP_ADAPTER_INFO> adapters;
    if (api.ReadAdapterInfo(&adapters))
        out.insert(out.end(), adapters.begin(), adapters.end());
}

std::string GetActiveAdapterAddress(std::wstring* alias, int* ifIndex, std::string* gateway, std::string* adapterName,
                                    IpHelperApi& api) {
    std::deque<IP_ADAPTER_INFO> adapters;
    if (!api.ReadAdapterInfo(&adapters))
        return std::string();
    // These pointers stay valid because adapters is not changed after it has been filled.
    std::deque<const IP_ADAPTER_INFO*> eligible;
    for (const IP_ADAPTER_INFO& adapter : adapters) {
        // Virtual adapters of VPN clients and virtual machines never carry the game's traffic.
        if (std::strstr(adapter.Description, "TAP-") != nullptr ||
            std::strstr(adapter.Description, "VMware Virtual") != nullptr ||
            std::strcmp(adapter.IpAddressList.IpAddress.String, "0.0.0.0") == 0 ||
            std::strcmp(adapter.GatewayList.IpAddress.String, "0.0.0.0") == 0)
            continue;
        eligible.push_back(&adapter);
    }
    if (eligible.empty())
        return std::string();
    std::vector<InterfaceCounter> counters;
    if (!api.ReadInterfaceCounters(&counters))
        return std::string();

    const IP_ADAPTER_INFO* chosen = nullptr;
    const InterfaceCounter* chosenRow = nullptr;
    for (const IP_ADAPTER_INFO* adapter : eligible) {
        for (const InterfaceCounter& row : counters) {
            if (row.ifIndex != adapter->Index)
                continue;
            // An adapter that has received no bytes is never chosen, and the strict comparison
            // keeps the earlier eligible adapter on a tie: received counts of 0, 500 and 500 pick
            // the second adapter.
            if (row.inOctets > 0 && (chosenRow == nullptr || row.inOctets > chosenRow->inOctets)) {
                chosen = adapter;
                chosenRow = &row;
            }
            // For each adapter only the first counter row with a matching index is considered.
            break;
        }
    }
    if (chosen == nullptr)
        return std::string();
    if (ifIndex != nullptr)
        *ifIndex = static_cast<int>(chosenRow->ifIndex);
    // When the row carries no alias, *alias keeps whatever value it had before the call.
    if (alias != nullptr && chosenRow->hasAlias)
        *alias = chosenRow->alias;
    if (gateway != nullptr)
        *gateway = chosen->GatewayList.IpAddress.String;
    if (adapterName != nullptr)
        *adapterName = chosen->AdapterName;
    return chosen->IpAddressList.IpAddress.String;
}
