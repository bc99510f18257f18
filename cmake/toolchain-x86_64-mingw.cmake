# The same code built 64-bit: the build that runs the tests here, where Wine can run only 64-bit programs
# (this machine executes no 32-bit code, so Wine's 32-bit loader cannot start).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
