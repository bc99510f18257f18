#include "foundation/SystemInfo.h"
#include "foundation/UniqueHandle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

TEST(SystemInfo, version_comes_from_ntdll) {
    // WINE: ntdll.dll reports 6.1.7601 (Windows 7) whatever version Wine is set to.
    int major = -1, minor = -1;
    EXPECT_EQ(GetOsVersion(&major, &minor), 7601);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_FALSE(IsOsBelowVista());
    EXPECT_TRUE(IsVistaOrWin7());
    EXPECT_FALSE(IsWin8OrLater());
}

TEST(SystemInfo, wow64_answer_matches_the_registry_view_the_process_gets) {
    // A 32-bit process under WoW64 works in the 32-bit view of HKLM\Software by default; any other process works
    // in the one the 64-bit view names.
    // Under Wine's WoW64 prefix the 32-bit build is a WoW64 process and the 64-bit build is not.
    const std::wstring key = L"Software\\VelkaroTest\\wow64-" + std::to_wstring(GetCurrentProcessId());
    UniqueRegKey own;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, own.put(), nullptr),
        ERROR_SUCCESS);
    own.reset();
    UniqueRegKey view64;
    const bool seenIn64 =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, view64.put()) == ERROR_SUCCESS;
    view64.reset();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\VelkaroTest"); // only when nothing else is left in it
    EXPECT_EQ(IsWow64(), !seenIn64);
}

TEST(SystemInfo, cpu_and_machine_identity_have_their_formats) {
    const std::string id = GetCpuId();
    ASSERT_EQ(id.size(), 16u);
    for (char c : id)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << id;
    EXPECT_FALSE(GetCpuBrand().empty());
    EXPECT_LE(GetCpuBrand().size(), 48u);

    const std::wstring guid = GetMachineGuid();
    ASSERT_EQ(guid.size(), 36u) << "MachineGuid lives in the 64-bit view only";
    EXPECT_EQ(guid[8], L'-');

    const std::wstring name = GetOsName();
    EXPECT_NE(name.find(L"  "), std::wstring::npos);
}
