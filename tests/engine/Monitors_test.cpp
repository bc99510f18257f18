// The monitors of a running acceleration: a mode torn down by its monitor is an acceleration that ended (the state,
// the end report and the main window all learn of it), and the monitors neither spin nor hold a stop up.
#include "tests/engine/EngineTestSupport.h"

#include "engine/ThreadFunc.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemHelper.h"
#include "tests/service/DevService.h"

#include <gtest/gtest.h>

namespace {

// Passes no third argument and discards the AccError; the returned text is the core's answer, and
// each test takes "" to mean the acceleration started.
std::wstring StartMode(EngineBed& bed, int mode, int line) {
    AccError error;
    return bed.core().StartAcceleration(&mode, &line, nullptr, &error, &NotifyAccelerationStarted,
                                        &NotifyAccelerationLost);
}

// A mode-2 bed whose VPN adapter is 10.8.0.2 with the service's route file.
void PrepareMode2(EngineBed& bed) {
    // Resets the local service before sign-in, so the single endUp request each test expects
    // belongs to this acceleration.
    devservice::Reset();
    // A default route through the LAN gateway on interface 2; the monitor must not treat routes
    // like this one as tampering.
    bed.network.AddRouteRow("0.0.0.0", "0.0.0.0", "192.168.1.1", 2);
    bed.network.AddGameAdapter("10.8.0.2", 7);
    bed.SignIn();
}

} // namespace

TEST(Monitors, signing_out_during_mode_1_ends_the_acceleration_everywhere) {
    devservice::Reset();
    EchoServer entrance;
    SetLinePort(101, entrance.port());
    EngineBed bed(true);
    FakeMainWindow window;
    bed.SignIn();
    ASSERT_EQ(StartMode(bed, 1, 101), L"");
    // WaitFor returns every call seen so far, so a size of 1 means OnAccelerationStarted was the
    // only call.
    ASSERT_EQ(window.WaitFor("OnAccelerationStarted").size(), 1u);

    // Clearing the user (id 0, empty texts) is the sign-out that the mode-1 monitor detects.
    bed.data->SetUserInfo(0, L"", L"");
    const std::vector<QueuedCall> calls = window.WaitFor("OnAccelerationLost", 5000);
    // Exactly two calls are expected: the start, then the loss, with no stop call in between.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "OnAccelerationLost");
    // The loss carries its wide text in word B: "currently not signed in".
    EXPECT_EQ(calls[1].text, L"当前尚未登录");
    EXPECT_FALSE(bed.data->IsAccelerating()) << "the window must not show an acceleration that no longer runs";
    EXPECT_FALSE(bed.core().IsRunning());
    EXPECT_EQ(EngineCount(), 0u);
    EXPECT_FALSE(bed.DriverState().Has(StateKey::kRule));
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);

    // The stop the window then runs finds nothing left to report.
    const int reason = STOP_REASON_USER;
    // The window's own stop, which follows the monitor's teardown.
    bed.core().StopAcceleration(&reason);
    ::Sleep(300);
    // There is still one endUp request after 300 ms, so this second stop sent no report of its
    // own.
    EXPECT_EQ(devservice::Log("/Speed/Server/endUp").size(), 1u);
    // Pump still returns only the two earlier calls, so the engine's exit after teardown raised no
    // second loss.
    EXPECT_EQ(window.Pump().size(), 2u) << "the engine's end after the teardown is no unexpected end";
}

TEST(Monitors, signing_out_during_mode_2_ends_the_vpn_and_the_acceleration) {
    EngineBed bed;
    PrepareMode2(bed);
    FakeMainWindow window;
    ASSERT_EQ(StartMode(bed, 2, 103), L"");
    ASSERT_EQ(window.WaitFor("OnAccelerationStarted").size(), 1u);

    bed.data->SetUserInfo(0, L"", L"");
    const std::vector<QueuedCall> calls = window.WaitFor("OnAccelerationLost", 5000);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, L"当前尚未登录");
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_FALSE(bed.core().IsRunning());
    EXPECT_FALSE(bed.DriverState().Has(StateKey::kVpn));
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
}

TEST(Monitors, default_route_through_the_vpn_ends_mode_2_and_one_through_another_gateway_does_not) {
    EngineBed bed;
    PrepareMode2(bed);
    FakeMainWindow window;
    ASSERT_EQ(StartMode(bed, 2, 103), L"");

    bed.network.AddRouteRow("0.0.0.0", "128.0.0.0", "192.168.1.254", 2);
    ::Sleep(bed.timing.mode2PollMs * 3);
    window.Pump();
    EXPECT_TRUE(bed.data->IsAccelerating()) << "a default route through another gateway is no tampering";

    // The same half-default route, now through the VPN address on interface 7, counts as
    // tampering.
    bed.network.AddRouteRow("0.0.0.0", "128.0.0.0", "10.8.0.2", 7);
    const std::vector<QueuedCall> calls = window.WaitFor("OnAccelerationLost", 5000);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, "OnAccelerationLost");
    // The loss text reads "core information was tampered with, cannot continue accelerating!", and
    // the same line is expected in the program log.
    EXPECT_EQ(calls.back().text, L"核心信息被篡改,无法继续加速!");
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_FALSE(bed.DriverState().Has(StateKey::kVpn));
    EXPECT_NE(bed.LogText().find(L"核心信息被篡改,无法继续加速!"), std::wstring::npos);
    EXPECT_EQ(WaitForServiceRequest("/Speed/Server/endUp").size(), 1u);
}

TEST(Monitors, unreadable_route_table_is_looked_at_again_only_after_the_pause) {
    EngineBed bed;
    PrepareMode2(bed);
    ASSERT_EQ(StartMode(bed, 2, 103), L"");
    const RouteTableRead failures[] = {RouteTableRead::ReadFailed, RouteTableRead::SizeQueryFailed};
    for (const RouteTableRead failure : failures) {
        bed.network.SetReadResult(failure);
        const int before = bed.network.RouteReads();
        ::Sleep(1000);
        // Route reads are counted over one second while the table cannot be read.
        const int reads = bed.network.RouteReads() - before;
        // One read per 200 ms pause, not a tight loop.
        EXPECT_LE(reads, 8);
        // At one read per 200 ms pause, about 5 reads fit in a second; the bounds of 2 to 8 allow
        // for scheduling.
        EXPECT_GE(reads, 2);
    }
    // An unreadable table alone does not end the acceleration.
    EXPECT_TRUE(bed.data->IsAccelerating());
}

TEST(Monitors, stop_does_not_wait_out_a_monitor_pause) {
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        devservice::Reset();
        EchoServer entrance;
        SetLinePort(101, entrance.port());
        EngineBed bed(true);
        // A 60-second pause means the monitor is mid-pause when the stop arrives, so the stop has
        // to wake it.
        bed.timing.mode1PollMs = 60000;
        bed.timing.mode2PollMs = 60000;
        if (mode == 2)
            PrepareMode2(bed);
        else
            bed.SignIn();
        ASSERT_EQ(StartMode(bed, mode, mode == 1 ? 101 : 103), L"");
        ::Sleep(200); // the monitor is in its pause
        const int reason = STOP_REASON_USER;
        bed.core().StopAcceleration(&reason);
        EXPECT_FALSE(bed.data->IsAccelerating());
        // A monitor that ignored the stop would only end by the stop's kill, which leaves this line.
        EXPECT_EQ(bed.LogText().find(L"强制结束"), std::wstring::npos);
        EXPECT_NE(bed.LogText().find(L"模式" + std::to_wstring(mode) + L"监控线程已退出"), std::wstring::npos);
    }
}

TEST(Monitors, stop_logs_the_monitor_lines_of_the_running_mode_with_or_without_its_monitor) {
    const struct {
        bool accelerating;
        int mode;
        bool mode1Lines;
        bool mode2Lines;
    } cases[] = {
        {true, 1, true, false},
        {true, 2, false, true},
        {true, 0, true, true},
        {false, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.accelerating ? " on" : " off"));
        devservice::Reset();
        EngineBed bed;
        // Sets the state directly without starting anything; mode 0 while accelerating is expected
        // to log both monitors' wait and exit lines, and a stop while not accelerating logs none.
        bed.data->SetAccelState(c.mode, c.accelerating, 101);
        const int reason = STOP_REASON_USER;
        bed.core().StopAcceleration(&reason);
        const std::wstring log = bed.LogText();
        EXPECT_EQ(log.find(L"等待模式1监控线程退出") != std::wstring::npos, c.mode1Lines);
        EXPECT_EQ(log.find(L"模式1监控线程已退出") != std::wstring::npos, c.mode1Lines);
        EXPECT_EQ(log.find(L"等待模式2监控线程退出") != std::wstring::npos, c.mode2Lines);
        EXPECT_EQ(log.find(L"模式2监控线程已退出") != std::wstring::npos, c.mode2Lines);
    }
}

TEST(Monitors, shutdown_stops_a_running_acceleration_and_lets_its_end_report_finish) {
    EngineBed bed;
    PrepareMode2(bed);
    ASSERT_EQ(StartMode(bed, 2, 103), L"");
    // The endUp reply is delayed by 500 ms, so Shutdown has to wait for the report before it
    // returns.
    devservice::Script("/Speed/Server/endUp", devservice::Reply(R"({"delay_ms": 500})"));
    bed.core().Shutdown();
    EXPECT_FALSE(bed.data->IsAccelerating());
    EXPECT_FALSE(bed.DriverState().Has(StateKey::kVpn));
    // No worker threads remain after Shutdown.
    EXPECT_EQ(bed.core().GetThreadCount(), 0u);
    const Json::Value endUp = devservice::Log("/Speed/Server/endUp");
    ASSERT_EQ(endUp.size(), 1u);
    // A recorded reply shows the delayed report completed before teardown.
    EXPECT_FALSE(endUp[0]["reply"].isNull()) << "the report was answered before the client went";
}
