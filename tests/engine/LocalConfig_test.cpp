// Reading the settings file: numbers as the profile functions read them, anything else as the key's default.
#include "engine/LocalConfig.h"

#include "foundation/AppDirectory.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(LocalConfig, a_value_that_is_no_number_reads_as_the_default) {
    ScratchTree folder;
    const std::wstring previous = AppDirectory();
    SetAppDirectory(folder.path() + L"\\");
    struct Case {
        const wchar_t* stored; // nullptr: no such key
        int read;
    };
    const Case cases[] = {
        {nullptr, -7}, {L"", -7},   {L"abc", -7},  {L"-", -7},   {L"x1", -7}, {L"12", 12},
        {L"-1", -1},   {L"+3", 3},  {L" 5 ", 5},   {L"0", 0},    {L"2x", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? testing::PrintToString(std::wstring(c.stored)) : "absent");
        ASSERT_TRUE(::WritePrivateProfileStringW(L"config", L"TorvType", c.stored, LocalConfigPath().c_str()));
        EXPECT_EQ(ReadLocalConfigInt(L"TorvType", -7), c.read);
    }
    SetAppDirectory(previous);
}
