/*
 * Checks that ExtractSysRes creates a target folder that did not exist, with two driver folders,
 * sys and sys2, inside it. Each folder holds five shared file names and one name of its own. A
 * second unpacking over the first must also succeed.
 */
#include "foundation/DriverResource.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

TEST(DriverResource, extract_sys_res_unpacks_both_driver_folders_into_a_fresh_folder) {
    ScratchTree scratch;
    const std::wstring target = scratch.File(L"Windows\\sys");
    ASSERT_TRUE(ExtractSysRes(target));
    const struct {
        const wchar_t* folder;
        const wchar_t* sixth;
    } folders[] = {{L"sys", L"proxy64_old.sys"}, {L"sys2", L"proxy64_win8.sys"}};
    // The expected content is a fixed prefix, then the folder, a slash, the file name and a
    // newline. It is built by narrowing each wide character, which keeps these ASCII names intact.
    for (const auto& f : folders) {
        for (const wchar_t* name :
             {L"process32.sys", L"process64.sys", L"process64_new.sys", L"proxy32.sys", L"proxy64.sys", f.sixth}) {
            const std::wstring file = target + L"\\" + f.folder + L"\\" + name;
            // Each stand-in names itself, so a file that landed in the wrong place shows.
            std::string expected = "Velkaro stand-in driver ";
            for (const wchar_t* p = f.folder; *p; ++p)
                expected += static_cast<char>(*p);
            expected += '/';
            for (const wchar_t* p = name; *p; ++p)
                expected += static_cast<char>(*p);
            expected += '\n';
            EXPECT_EQ(ReadFileBytes(file), expected);
        }
    }
    // Each folder's own file must not appear in the other folder.
    EXPECT_FALSE(FileExists((target + L"\\sys\\proxy64_win8.sys").c_str()));
    EXPECT_FALSE(FileExists((target + L"\\sys2\\proxy64_old.sys").c_str()));
    ASSERT_TRUE(ExtractSysRes(target)) << "unpacking again overwrites";
}
