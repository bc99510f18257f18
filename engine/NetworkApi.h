#pragma once
// The network calls of mode 2 behind a seam: Wine cannot create the "game" PPP adapter, ignores route changes and
// may lack GetIpInterfaceEntry, so the route logic is tested against a fake network. The trust of the VPN servers'
// certificate authority goes through it too, so that a refused import can be tested.

#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>

#include <deque>
#include <string>
#include <vector>

// How a read of the IPv4 routing table ended.
enum class RouteTableRead {
    Ok,
    SizeQueryFailed, // the size query answered anything but ERROR_INSUFFICIENT_BUFFER
    ReadFailed,      // the table itself could not be read
};

class NetworkApi {
public:
    virtual ~NetworkApi() = default;
    // Copies of the adapter records (GetAdaptersInfo), in list order; nothing when the list cannot be read.
    virtual void ReadAdapters(std::deque<IP_ADAPTER_INFO>* out) = 0;
    // The IPv4 routing table, unsorted; rows is cleared first and filled only on Ok.
    virtual RouteTableRead ReadRoutes(std::vector<MIB_IPFORWARDROW>* rows) = 0;
    // CreateIpForwardEntry and DeleteIpForwardEntry: 0 or the Windows error.
    virtual DWORD AddRoute(const MIB_IPFORWARDROW& row) = 0;
    virtual DWORD DeleteRoute(const MIB_IPFORWARDROW& row) = 0;
    // The metric of the IPv4 interface ifIndex (GetIpInterfaceEntry, looked up at run time); false when the
    // call is missing or fails.
    [[nodiscard]] virtual bool GetInterfaceMetric(DWORD ifIndex, ULONG* metric) = 0;
    // Runs PowerShell's "Set-NetIPInterface -InterfaceIndex N -InterfaceMetric 1" hidden and waits for it at
    // most 10 s; its outcome is not read.
    virtual void SetInterfaceMetricToOne(DWORD ifIndex) = 0;
    // Adds the PEM certificate to the local machine's trusted roots: 0 or the failure (ImportRootCertificatePem).
    virtual DWORD ImportRootCertificate(const std::string& pem) = 0;
};

// The system's IP Helper library and PowerShell.
NetworkApi& SystemNetworkApi();
