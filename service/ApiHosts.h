#pragma once
// The service's API hosts, in probe order. Host 3 answers under its address and is the backup of every request:
// its base URL ends in "/", so paths appended to it start with "//", which the service reads as one "/".

inline constexpr int kApiHostCount = 3;
inline constexpr int kBackupHostIndex = 3;

// Base URL of host index (1 to kApiHostCount); any other index names host 1.
inline const char* ApiHostUrl(int index) {
    static const char* const urls[kApiHostCount] = {
        "https://api1.velkaro.example",
        "https://api2.velkaro.example",
        "https://192.0.2.10:8446/",
    };
    return index >= 1 && index <= kApiHostCount ? urls[index - 1] : urls[0];
}
