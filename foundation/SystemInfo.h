#pragma once
// Facts about the operating system and the processor.

#include <string>

// True when this is a 32-bit process on 64-bit Windows; asked once, then cached.
bool IsWow64();

// 64-bit Windows: this is a 64-bit process, or a 32-bit one under WoW64. It chooses the driver pair to load, for the
// client and for anything that checks the pair it was handed.
bool Is64BitWindows();

// The version of the system's ntdll.dll: *major and *minor, and the build as the result. When that file's
// version cannot be read, major and minor come from GetVersionExW and the result is 0.
int GetOsVersion(int* major, int* minor);

// Windows older than 6.0; asked once, then cached.
bool IsOsBelowVista();
// Windows 6.0 or 6.1.
bool IsVistaOrWin7();
// Windows 6.2 or later.
bool IsWin8OrLater();

// CPUID leaf 1: EDX then EAX as 16 upper-case hex digits.
std::string GetCpuId();
// The processor's brand string (leading spaces kept).
std::string GetCpuBrand();

// "ProductName" + two spaces + "CurrentBuild" of the Windows NT version key.
std::wstring GetOsName();

// HKLM "SOFTWARE\Microsoft\Cryptography" "MachineGuid" (from the 64-bit view where needed); "" when missing.
std::wstring GetMachineGuid();
