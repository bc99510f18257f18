// Reading the settings file: numbers as the profile functions read them; text that is no number as 0, or as the
// key's default where a 0 written back would stick.
#include "engine/LocalConfig.h"

#include "foundation/AppDirectory.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(LocalConfig, a_value_that_is_no_number_reads_as_0_or_as_the_default) {
    ScratchTree folder;
    const std::wstring previous = AppDirectory();
    SetAppDirectory(folder.path() + L"\\");
    struct Case {
        const wchar_t* stored; // nullptr: no such key
        int asInt;             // ReadLocalConfigInt
        int asNumber;          // ReadLocalConfigNumber
    };
    const Case cases[] = {
        {nullptr, -7, -7}, {L"", -7, -7},   {L"abc", 0, -7}, {L"-", 0, -7},  {L"x1", 0, -7}, {L"off", 0, -7},
        {L"12", 12, 12},   {L"-1", -1, -1}, {L"+3", 3, 3},   {L" 5 ", 5, 5}, {L"0", 0, 0},   {L"2x", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? testing::PrintToString(std::wstring(c.stored)) : "absent");
        ASSERT_TRUE(::WritePrivateProfileStringW(L"config", L"key", c.stored, LocalConfigPath().c_str()));
        EXPECT_EQ(ReadLocalConfigInt(L"key", -7), c.asInt);
        EXPECT_EQ(ReadLocalConfigNumber(L"key", -7), c.asNumber);
    }
    SetAppDirectory(previous);
}
