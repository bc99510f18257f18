// The common part of a start: without a chosen line it takes the first listed one, and the line-details request
// then decides.
#include "tests/engine/EngineTestSupport.h"

#include "foundation/StringUtil.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

TEST(AccCoreStart, without_a_chosen_line_the_first_listed_line_and_its_mode_are_taken) {
    struct Case {
        const char* name;
        const char* linesReply; // a scripted line list; nullptr: the service's own
        int lineId;             // what the start ends up with
        int mode;
    };
    const Case cases[] = {
        {"the service's list: its first line, offered in mode 1 first", nullptr, 101, 1},
        {"an empty list: the line stays unset and the mode as it was", R"({"payload": {"line_list": []}})", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devservice::Reset();
        EngineBed bed;
        bed.SignIn();
        if (c.linesReply != nullptr)
            devservice::Script("/Speed/Server/getLines", devservice::Reply(c.linesReply));
        // The line details are refused so that nothing is started: what they were asked for is the point here.
        devservice::Script("/Speed/Server/getLineInfo", devservice::Reply(R"({"code": 10009, "message": "无此线路"})"));
        devservice::Post("/log/clear");

        int mode = 2;
        int line = 0;
        AccError error;
        EXPECT_EQ(bed.core().StartAcceleration(&mode, &line, nullptr, &error, nullptr, nullptr), L"无此线路");
        EXPECT_EQ(line, c.lineId);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(error.code, 10009);
        EXPECT_EQ(std::wstring(error.message), L"GameCore Interface access failed");
        const Json::Value asked = devservice::Log("/Speed/Server/getLineInfo");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(devservice::FormValue(asked[0], "line_id"), std::to_string(c.lineId));
        EXPECT_EQ(devservice::FormValue(asked[0], "mode"), std::to_string(c.mode));
    }
}
