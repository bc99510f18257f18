/*
 * Turns the system's raw traffic counters into kilobytes. SystemTrafficCounters hands out one
 * function-local static implementation that asks the already loaded driver library for its two
 * counters or reads the interface table. ComputeTrafficKB accepts any TrafficCounters, so fakes
 * run through the same arithmetic. It picks the source by mode and divides the result by 1024.
 */
#include "service/TrafficCounters.h"

#include <iphlpapi.h>

namespace {

class SystemTrafficCountersImpl final : public TrafficCounters {
public:
    int GetFlowData(int64_t* first, int64_t* second) override {
        // The program loads the driver library through its import table; it is looked up by name here so that
        // the state object does not bind every program and test that links it to that library.
        using FlowDataFn = int(__cdecl*)(int64_t*, int64_t*);
        // GetModuleHandleW neither loads the library nor takes a reference to it; when the library
        // is not loaded, there is no reading and the result is 0.
        HMODULE library = ::GetModuleHandleW(L"proxysdk.dll");
        if (library == nullptr)
            return 0;
        const auto flowData =
            reinterpret_cast<FlowDataFn>(reinterpret_cast<void*>(::GetProcAddress(library, "GetFlowData")));
        return flowData != nullptr ? flowData(first, second) : 0;
    }

    bool ReadInterfaceTable(std::vector<InterfaceTraffic>* rows) override {
        ULONG size = 0;
        // The first call, without a buffer, only reports the size needed; any other result, or a
        // size of 0, means there is no table.
        if (::GetIfTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0)
            return false;
        std::vector<BYTE> buffer(size + 1);
        auto* table = reinterpret_cast<MIB_IFTABLE*>(buffer.data());
        if (::GetIfTable(table, &size, FALSE) != NO_ERROR)
            return false;
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_IFROW& row = table->table[i];
            // The length is capped at the field's size, so a bad dwDescrLen cannot read past
            // bDescr.
            const DWORD length = row.dwDescrLen < MAXLEN_IFDESCR ? row.dwDescrLen : MAXLEN_IFDESCR;
            rows->push_back(
                {std::string(reinterpret_cast<const char*>(row.bDescr), length), row.dwInOctets, row.dwOutOctets});
        }
        return true;
    }
};

} // namespace

TrafficCounters& SystemTrafficCounters() {
    static SystemTrafficCountersImpl counters;
    return counters;
}

int64_t ComputeTrafficKB(int mode, TrafficCounters& counters, int64_t* first, int64_t* second) {
    *first = 0;
    *second = 0;
    int64_t total = 0;
    if (mode == 1) {
        // A failed read may have written into the outputs, so they are zeroed again before
        // returning 0.
        if (counters.GetFlowData(first, second) == 0) {
            *first = 0;
            *second = 0;
            return 0;
        }
        // The sum is taken in 64 bits before any division. For example, 1536 and 1536 bytes give 1
        // KB each but a total of 3072 / 1024 = 3 KB, not 2.
        total = *first + *second;
    } else if (mode == 2) {
        std::vector<InterfaceTraffic> rows;
        // A table of one row holds the loopback interface alone.
        if (!counters.ReadInterfaceTable(&rows) || rows.size() <= 1)
            return 0;
        for (const InterfaceTraffic& row : rows) {
            // Only the first row whose description contains "game" and whose counters are both
            // non-zero counts. Its outgoing bytes go to *first and its incoming bytes to *second.
            // If no row matches, or the mode is neither 1 nor 2, all three values stay 0.
            if (row.description.find("game") != std::string::npos && row.inOctets != 0 && row.outOctets != 0) {
                *first = row.outOctets;
                *second = row.inOctets;
                total = *first + *second;
                break;
            }
        }
    }
    *first /= 1024;
    *second /= 1024;
    return total / 1024;
}
