#pragma once
// The traffic of a running acceleration: the driver library's counters in mode 1, the counters of the "game" VPN
// interface in mode 2. The readings sit behind a seam; the arithmetic is the same for the system and for fakes.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One row of the interface table, as far as the traffic reading needs it.
struct InterfaceTraffic {
    std::string description;
    DWORD inOctets = 0;
    DWORD outOctets = 0;
};

class TrafficCounters {
public:
    virtual ~TrafficCounters() = default;
    // The driver library's two byte counters; non-zero when they were read.
    virtual int GetFlowData(int64_t* first, int64_t* second) = 0;
    // The interface table in table order (unsorted); false when it cannot be read.
    [[nodiscard]] virtual bool ReadInterfaceTable(std::vector<InterfaceTraffic>* rows) = 0;
};

// The driver library the program has loaded, and the system's interface table.
TrafficCounters& SystemTrafficCounters();

// The traffic of an acceleration in mode in KB: *first and *second are the two counters and the result their
// sum, each divided by 1024 (the sum is formed first). All three are 0 when there is no reading or no mode.
int64_t ComputeTrafficKB(int mode, TrafficCounters& counters, int64_t* first, int64_t* second);
