#pragma once
// The IP Helper reads behind a seam: Wine inside the test namespace has only loopback adapters and no PPP
// ones, so the adapter choices are tested with fakes.

#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>

#include <deque>
#include <string>
#include <vector>

// An adapter of GetAdaptersAddresses: its interface index and physical address.
struct PhysicalAdapter {
    DWORD ifIndex = 0;
    std::vector<BYTE> address;
};

// A row of the interface table: index, received octets and (6.0 and later) the connection's display name.
struct InterfaceCounter {
    DWORD ifIndex = 0;
    ULONG64 inOctets = 0;
    bool hasAlias = false;
    std::wstring alias;
};

class IpHelperApi {
public:
    virtual ~IpHelperApi() = default;
    // Every adapter of GetAdaptersAddresses (any family, no flags), in list order.
    [[nodiscard]] virtual bool ReadPhysicalAdapters(std::vector<PhysicalAdapter>* out) = 0;
    // Copies of the records of GetAdaptersInfo, in list order (their Next links cleared).
    [[nodiscard]] virtual bool ReadAdapterInfo(std::deque<IP_ADAPTER_INFO>* out) = 0;
    // The interface table: GetIfTable below 6.0, GetIfTable2 (looked up at run time) from 6.0 on.
    [[nodiscard]] virtual bool ReadInterfaceCounters(std::vector<InterfaceCounter>* out) = 0;
};

// The system's IP Helper library.
IpHelperApi& SystemIpHelper();
