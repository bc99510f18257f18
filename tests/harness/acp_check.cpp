// Exits 0 when the process runs with the Chinese ANSI code page the target machines use.
#include <windows.h>

#include <cstdio>

int main() {
    const UINT acp = GetACP();
    std::printf("GetACP() = %u\n", acp);
    return acp == 936 ? 0 : 1;
}
