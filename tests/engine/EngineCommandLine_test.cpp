// The engine's command line and process.ini, checked against the engine program's own decoder.
#include "engine/EngineCommandLine.h"

#include "foundation/StringUtil.h"
#include "standins/torv/EngineProtocol.h"

#include <gtest/gtest.h>

TEST(EngineCommandLine, engine_program_decodes_exactly_the_eight_fields) {
    struct Case {
        EngineLaunchFields fields;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"127.0.0.1", 18601, 48080, 4321, "C:\\temp\\acl", 86400, false},
         {"127.0.0.1", "18601", "RvmTbqWsx482#&!", "48080", "4321", "C:\\temp\\acl", "86400", "0"}},
        // No ACL file: field 6 stays empty; a debug account's field 8 is "v".
        {{"10.1.2.3", 443, 46060, 7, "", 0, true}, {"10.1.2.3", "443", "RvmTbqWsx482#&!", "46060", "7", "", "0", "v"}},
        // A non-ASCII path travels as UTF-8.
        {{"127.0.0.1", 1000, 47070, 99, WideToUtf8(L"C:\\用户\\acl"), 4294967295ul, false},
         {"127.0.0.1", "1000", "RvmTbqWsx482#&!", "47070", "99", WideToUtf8(L"C:\\用户\\acl"), "4294967295", "0"}},
    };
    for (const Case& c : cases) {
        const std::wstring commandLine = BuildEngineCommandLine(c.fields);
        EXPECT_EQ(commandLine.find(L' '), std::wstring::npos) << "the Base64 text alone is the command line";
        EngineLaunch launch;
        std::string error;
        ASSERT_TRUE(ParseEngineCommandLine(WideToUtf8(commandLine), launch, error)) << error;
        EXPECT_EQ(launch.fields, c.expected);
    }
}

TEST(EngineCommandLine, process_ini_gives_the_list_the_engine_wrote) {
    EXPECT_EQ(DecodeProcessIni(BuildProcessIni("game.exe|launcher.exe")), "game.exe|launcher.exe");
    // Only the first "=" separates: the Base64 text never holds one before its padding.
    EXPECT_EQ(DecodeProcessIni("[a=b]\r\n" + BuildProcessIni("x.exe")), "");
    EXPECT_EQ(DecodeProcessIni("no separator here"), "");
    EXPECT_EQ(DecodeProcessIni("list=!!!not base64"), "");
    EXPECT_EQ(DecodeProcessIni(""), "");
}
