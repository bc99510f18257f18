// CPU time of one call into the driver-library stand-in as the client's one-second acceleration tick makes it
// (GetFlowData, which reads and rewrites the stand-in's state file), so that bench/run.sh can show the stand-in's
// share of the client's idle CPU apart from the client's own: the driver library the client ships with keeps its
// counters in the kernel, and this file work belongs to the test world.
//   standin_call.exe PROXYSDK_DLL STATE_FILE [calls]
// STATE_FILE should be a copy of the state the client's stand-in holds, so that every call reads and writes as much.
#include "bench/BenchSamples.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

using GetFlowDataFunction = int(__cdecl*)(int64_t*, int64_t*);

// User and kernel time of this thread in 100 ns units.
ULONGLONG ThreadCpu() {
    FILETIME created = {};
    FILETIME exited = {};
    FILETIME kernel = {};
    FILETIME user = {};
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto value = [](const FILETIME& time) {
        return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: standin_call.exe PROXYSDK_DLL STATE_FILE [calls]\n");
        return 2;
    }
    const int calls = argc > 3 ? (std::max)(1, static_cast<int>(std::wcstol(argv[3], nullptr, 10))) : 1000;
    if (!::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_STATE", argv[2]) ||
        !::SetEnvironmentVariableW(L"VELKARO_PROXYSDK_LOG", nullptr)) {
        std::printf("the stand-in's environment could not be set: %lu\n", ::GetLastError());
        return 1;
    }
    UniqueModule library(::LoadLibraryW(argv[1]));
    const auto getFlowData = library ? reinterpret_cast<GetFlowDataFunction>(
                                           reinterpret_cast<void*>(::GetProcAddress(library.get(), "GetFlowData")))
                                     : nullptr;
    if (getFlowData == nullptr) {
        std::printf("GetFlowData could not be loaded: %lu\n", ::GetLastError());
        return 1;
    }
    int64_t first = 0;
    int64_t second = 0;
    // The first call warms the file cache and the library; it is not counted.
    (void)getFlowData(&first, &second);
    // The thread's CPU time moves in scheduler ticks: many calls make one sample.
    const ULONGLONG start = ThreadCpu();
    for (int i = 0; i < calls; ++i)
        (void)getFlowData(&first, &second);
    const double milliseconds = static_cast<double>(ThreadCpu() - start) / 10000.0;
    bench::PrintSample("standin_call_cpu", "subject", milliseconds / calls, "ms");
    return 0;
}
