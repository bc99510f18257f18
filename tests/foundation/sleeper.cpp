// A program that only waits (argument: milliseconds, default 30 s): the process tests start copies of it under
// names of their own.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::Sleep(argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 30000);
    return 0;
}
