/*
 * Puts the NetworkApi interface onto the real system. Adapter reads and certificate imports go to
 * foundation helpers, and route reads and changes go to the IP Helper forwarding-table calls. The
 * interface metric is read through GetIpInterfaceEntry, found at run time, and written by a hidden
 * PowerShell process. SystemNetworkApi hands out one function-local instance, which holds no state
 * between calls.
 */
#include "engine/NetworkApi.h"

#include "foundation/NetUtil.h"
#include "foundation/SystemSettings.h"
#include "foundation/UniqueHandle.h"

#include <netioapi.h>

#include <cstdio>
#include <string>

namespace {

// After this wait SetInterfaceMetricToOne returns whether or not PowerShell has ended, because the
// wait's result is not checked.
constexpr DWORD kMetricCommandWaitMs = 10000;

class SystemNetworkApiImpl final : public NetworkApi {
public:
    void ReadAdapters(std::deque<IP_ADAPTER_INFO>* out) override { GetAdapterInfoList(*out); }

    DWORD ImportRootCertificate(const std::string& pem) override { return ImportRootCertificatePem(pem); }

    RouteTableRead ReadRoutes(std::vector<MIB_IPFORWARDROW>* rows) override {
        rows->clear();
        ULONG size = 0;
        // This is the two-call pattern: a query with no buffer writes the needed byte count into
        // size. Any answer but ERROR_INSUFFICIENT_BUFFER, NO_ERROR included, ends the read as
        // SizeQueryFailed.
        if (::GetIpForwardTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER)
            return RouteTableRead::SizeQueryFailed;
        std::vector<BYTE> buffer(size);
        auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
        // A size smaller than the dwNumEntries count cannot even hold the table's header, so it is
        // treated as a failed read before the table is touched.
        if (size < sizeof(DWORD) || ::GetIpForwardTable(table, &size, FALSE) != NO_ERROR)
            return RouteTableRead::ReadFailed;
        // The rows are copied out because buffer, which holds the table, is freed when the method
        // returns.
        rows->assign(table->table, table->table + table->dwNumEntries);
        return RouteTableRead::Ok;
    }

    DWORD AddRoute(const MIB_IPFORWARDROW& row) override {
        // The IP Helper call takes a non-const pointer, so the caller's const row is copied first.
        MIB_IPFORWARDROW copy = row;
        return ::CreateIpForwardEntry(&copy);
    }

    DWORD DeleteRoute(const MIB_IPFORWARDROW& row) override {
        MIB_IPFORWARDROW copy = row;
        return ::DeleteIpForwardEntry(&copy);
    }

    bool GetInterfaceMetric(DWORD ifIndex, ULONG* metric) override {
        // Windows before 6.0 (and Wine) do not export it: looked up by name, never imported.
        using GetIpInterfaceEntryFn = NETIO_STATUS(WINAPI*)(MIB_IPINTERFACE_ROW*);
        HMODULE library = ::LoadLibraryW(L"Iphlpapi.dll");
        if (library == nullptr)
            return false;
        // From here UniqueModule frees the library on every return path, including both failure
        // returns.
        const UniqueModule owner(library);
        const auto getEntry = reinterpret_cast<GetIpInterfaceEntryFn>(
            reinterpret_cast<void*>(::GetProcAddress(library, "GetIpInterfaceEntry")));
        if (getEntry == nullptr)
            return false;
        // Family and InterfaceIndex are the lookup keys, and every other field starts zeroed.
        MIB_IPINTERFACE_ROW row{};
        row.Family = AF_INET;
        row.InterfaceIndex = ifIndex;
        if (getEntry(&row) != NO_ERROR)
            return false;
        *metric = row.Metric;
        return true;
    }

    void SetInterfaceMetricToOne(DWORD ifIndex) override {
        char system[MAX_PATH] = {};
        const UINT length = ::GetSystemDirectoryA(system, MAX_PATH);
        // A result of 0 means the call failed, and a result of MAX_PATH or more is the size it
        // needed, so the path would not fit.
        if (length == 0 || length >= MAX_PATH)
            return;
        char command[MAX_PATH + 128] = {};
        std::snprintf(command, sizeof(command),
                      "%s\\WindowsPowerShell\\v1.0\\powershell.exe Set-NetIPInterface -InterfaceIndex %lu "
                      "-InterfaceMetric 1",
                      system, static_cast<unsigned long>(ifIndex));
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION info{};
        // With no application name the first token of command names the program, and
        // CreateProcessA needs a writable buffer, which is why command is a char array and not a
        // literal.
        if (!::CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                              &info))
            return;
        const UniqueKernelHandle process(info.hProcess);
        const UniqueKernelHandle thread(info.hThread);
        ::WaitForSingleObject(process.get(), kMetricCommandWaitMs);
    }
};

} // namespace

NetworkApi& SystemNetworkApi() {
    static SystemNetworkApiImpl api;
    return api;
}
