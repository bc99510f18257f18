/*
 * Tests the manager's control timers and its notification delivery through a real test window.
 * TreeWindow builds a root container with recording children, attaches it and registers a
 * listener; Tick sends a synthetic WM_TIMER and returns how many events each child gained from it.
 * A control timer maps to a window timer id taken from a counter that starts at 17, wraps after
 * 254 and skips ids still held. Posted notifications, delayed deletions and a replaced root are
 * handled later, when the message loop runs, which the tests drive with PumpUntil and PumpPending.
 */
#include "uilib/core/WindowManager.h"

#include "tests/uilib/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using SkinUI::ControlNotification;
using SkinUI::CWindowManagerUI;
using SkinUI::EventTimer;
using SkinUI::MakeDelegate;
using namespace SkinUITest;

namespace {

// A window with a root container holding the given number of recording children.
struct TreeWindow {
    // Each child is owned by root once added, and controls keeps only raw pointers for counting
    // events, so a test that removes a child must also pop it from controls.
    explicit TreeWindow(int children) {
        root = new RecordingContainer(L"root");
        for (int i = 0; i < children; ++i) {
            auto* child = new RecordingControl((L"child" + std::to_wstring(i)).c_str());
            EXPECT_TRUE(root->Add(child));
            controls.push_back(child);
        }
        EXPECT_TRUE(window.manager.AttachRoot(root));
        window.manager.AddNotifyListener(&listener);
    }

    // Delivers a synthetic tick of window timer id; the timer events each control got from it.
    std::vector<size_t> Tick(UINT_PTR windowTimerId) {
        // Counts are taken before and after the message, so events from earlier ticks do not
        // count.
        std::vector<size_t> before;
        for (RecordingControl* control : controls)
            before.push_back(control->events.size());
        window.SendMessage(WM_TIMER, windowTimerId, 0);
        std::vector<size_t> got;
        for (size_t i = 0; i < controls.size(); ++i)
            got.push_back(controls[i]->events.size() - before[i]);
        return got;
    }

    // window is declared first, so it is destroyed last, after the listener and the control
    // pointers.
    TestWindow window;
    RecordingContainer* root = nullptr;
    std::vector<RecordingControl*> controls;
    RecordingListener listener;
};

// A delegate target that logs the notification type and returns false; the test below shows the
// manager's listeners still run afterwards.
struct OrderLog {
    bool OnNotify(void* argument) {
        log->push_back(L"delegate:" + std::wstring(static_cast<ControlNotification*>(argument)->type.GetData()));
        return false;
    }
    std::vector<std::wstring>* log;
};

} // namespace

// a gets window timer 17, and b, on the same control id 7, gets 18. A second SetTimer for the same
// control and id is refused.
TEST(ControlTimers, window_timer_ids_start_at_17_and_a_killed_timer_restarts_under_its_id) {
    TreeWindow tree(2);
    CWindowManagerUI& manager = tree.window.manager;
    RecordingControl* a = tree.controls[0];
    RecordingControl* b = tree.controls[1];
    EXPECT_TRUE(manager.SetTimer(a, 7, 60000));
    EXPECT_TRUE(manager.SetTimer(b, 7, 60000));
    EXPECT_FALSE(manager.SetTimer(a, 7, 10));
    // Without a window there is nothing to run a timer on (SetTimer would make a thread timer instead).
    CWindowManagerUI unbound;
    EXPECT_FALSE(unbound.SetTimer(a, 7, 10));
    // Tick(17) reaches only a and Tick(18) only b, and the manager also sends a "timer"
    // notification carrying the control's id 7.
    EXPECT_EQ((std::vector<size_t>{1, 0}), tree.Tick(17));
    EXPECT_EQ((std::vector<size_t>{0, 1}), tree.Tick(18));
    EXPECT_EQ(EventTimer, a->events.back().type);
    EXPECT_EQ(7u, a->events.back().wParam);
    ASSERT_FALSE(tree.listener.seen.empty());
    EXPECT_EQ(L"timer", tree.listener.seen.back().type);
    EXPECT_EQ(7u, tree.listener.seen.back().wParam);

    // Killing stops delivery on 17 but keeps 17 reserved for a, so restarting a's id 7 gets 17
    // again. Killing twice, or an id never set, fails.
    EXPECT_TRUE(manager.KillTimer(a, 7));
    EXPECT_FALSE(manager.KillTimer(a, 7));
    EXPECT_FALSE(manager.KillTimer(a, 8));
    EXPECT_EQ((std::vector<size_t>{0, 0}), tree.Tick(17));
    EXPECT_TRUE(manager.SetTimer(a, 7, 15));
    EXPECT_EQ((std::vector<size_t>{1, 0}), tree.Tick(17));

    // The restarted timer really runs.
    const size_t seen = a->events.size();
    EXPECT_TRUE(PumpUntil([&] { return a->events.size() >= seen + 3; }));

    // A destroyed control takes its timers with it.
    EXPECT_TRUE(tree.root->Remove(b));
    // b was deleted by Remove, so its pointer leaves controls; the following Tick(18) reaches
    // nothing because b's timer went with it.
    tree.controls.pop_back();
    EXPECT_EQ((std::vector<size_t>{0}), tree.Tick(18));
}

TEST(ControlTimers, an_id_still_in_use_is_never_handed_out_again) {
    TreeWindow tree(3);
    CWindowManagerUI& manager = tree.window.manager;
    RecordingControl* first = tree.controls[0];
    RecordingControl* scratch = tree.controls[1];
    RecordingControl* later = tree.controls[2];
    // first holds window id 17 for the whole test.
    ASSERT_TRUE(manager.SetTimer(first, 1, 60000));
    // Runs the counter through 18..254 and on to 0.
    for (int i = 0; i < 237; ++i) {
        // Each round takes the next id, and KillControlTimers frees it completely, unlike
        // KillTimer.
        ASSERT_TRUE(manager.SetTimer(scratch, 1, 60000));
        manager.KillControlTimers(scratch);
    }
    // After 237 rounds, covering 18 to 254, the counter wraps and this timer gets id 0, as Tick(0)
    // shows.
    ASSERT_TRUE(manager.SetTimer(scratch, 1, 60000));
    EXPECT_EQ((std::vector<size_t>{0, 1, 0}), tree.Tick(0));
    manager.KillControlTimers(scratch);
    // Sixteen more rounds use ids 1 to 16.
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(manager.SetTimer(scratch, 1, 60000));
        manager.KillControlTimers(scratch);
    }
    // The counter stands at 16: 17 belongs to the first timer, so the next one gets 18.
    ASSERT_TRUE(manager.SetTimer(later, 1, 60000));
    EXPECT_EQ((std::vector<size_t>{1, 0, 0}), tree.Tick(17));
    EXPECT_EQ((std::vector<size_t>{0, 0, 1}), tree.Tick(18));

    // 255 window timer ids exist; a killed timer keeps its id.
    EXPECT_TRUE(manager.KillTimer(first, 1));
    // first's killed timer still holds 17 and later holds 18, leaving 255 - 2 = 253 ids for
    // scratch before SetTimer fails.
    int added = 0;
    while (added < 300 && manager.SetTimer(scratch, static_cast<UINT>(100 + added), 60000))
        ++added;
    EXPECT_EQ(253, added);
    // first restarts under its kept id 17 even though every other id is taken.
    EXPECT_TRUE(manager.SetTimer(first, 1, 60000));
    EXPECT_EQ((std::vector<size_t>{1, 0, 0}), tree.Tick(17));
    manager.KillControlTimers(scratch);
    EXPECT_TRUE(manager.SetTimer(scratch, 1, 60000));
    // RemoveAllTimers clears every timer, so id 17 delivers nothing.
    manager.RemoveAllTimers();
    EXPECT_EQ((std::vector<size_t>{0, 0, 0}), tree.Tick(17));
}

TEST(Notifications, synchronous_ones_reach_the_sender_delegates_then_every_listener) {
    TreeWindow tree(1);
    CWindowManagerUI& manager = tree.window.manager;
    std::vector<std::wstring> log;
    OrderLog delegate{&log};
    RecordingListener second;
    tree.listener.action = [&](ControlNotification& n) { log.push_back(L"first:" + std::wstring(n.type.GetData())); };
    second.action = [&](ControlNotification& n) { log.push_back(L"second:" + std::wstring(n.type.GetData())); };
    EXPECT_TRUE(manager.AddNotifyListener(&second));
    EXPECT_FALSE(manager.AddNotifyListener(nullptr));
    // The sender's own delegate list is called before any manager listener, and listeners run in
    // the order they were added.
    EXPECT_TRUE(tree.controls[0]->NotifyListeners.Add(MakeDelegate(&delegate, &OrderLog::OnNotify)));

    // Without the extra flags SendNotification delivers at once, before it returns.
    manager.SendNotification(tree.controls[0], L"click", 1, 2);
    EXPECT_EQ((std::vector<std::wstring>{L"delegate:click", L"first:click", L"second:click"}), log);
    EXPECT_EQ(tree.controls[0], tree.listener.seen.back().sender);
    EXPECT_EQ(1u, tree.listener.seen.back().wParam);
    EXPECT_EQ(2, tree.listener.seen.back().lParam);
}

// The fifth argument queues the notification. With the sixth false, a newer one of the same type
// from the same sender replaces the queued one in its place, so the first slot carries 3 and 30.
// The other sender's scroll stays separate, and with the sixth true both itemclicks are kept.
TEST(Notifications, posted_ones_wait_for_wm_app_1_and_coalesce_without_repeat) {
    TreeWindow tree(2);
    CWindowManagerUI& manager = tree.window.manager;
    RecordingControl* scroller = tree.controls[0];
    manager.SendNotification(scroller, L"scroll", 1, 10, true, false);
    manager.SendNotification(scroller, L"scroll", 2, 20, true, false);
    manager.SendNotification(scroller, L"scroll", 3, 30, true, false);
    manager.SendNotification(tree.controls[1], L"scroll", 9, 90, true, false);
    manager.SendNotification(scroller, L"itemclick", 4, 40, true, true);
    manager.SendNotification(scroller, L"itemclick", 5, 50, true, true);
    // Nothing is delivered until the message loop runs.
    EXPECT_TRUE(tree.listener.seen.empty());
    EXPECT_TRUE(PumpUntil([&] { return tree.listener.seen.size() >= 4; }));
    // Pumping once more checks that no further copies arrive.
    PumpPending();
    ASSERT_EQ(4u, tree.listener.seen.size());
    EXPECT_EQ(L"scroll", tree.listener.seen[0].type);
    EXPECT_EQ(3u, tree.listener.seen[0].wParam);
    EXPECT_EQ(30, tree.listener.seen[0].lParam);
    EXPECT_EQ(tree.controls[1], tree.listener.seen[1].sender);
    EXPECT_EQ(4u, tree.listener.seen[2].wParam);
    EXPECT_EQ(5u, tree.listener.seen[3].wParam);
}

// A sender removed before delivery is reported as null. A notification queued by a listener during
// delivery still arrives in the same run, after those queued before it.
TEST(Notifications, a_queued_notification_outlives_its_sender_and_listeners_may_queue_more) {
    TreeWindow tree(2);
    CWindowManagerUI& manager = tree.window.manager;
    RecordingControl* doomed = tree.controls[1];
    manager.SendNotification(doomed, L"later", 0, 0, true);
    manager.SendNotification(tree.controls[0], L"first", 0, 0, true);
    tree.listener.action = [&](ControlNotification& n) {
        if (n.type == L"first")
            manager.SendNotification(tree.controls[0], L"second", 0, 0, true);
    };
    // Remove deletes doomed while its notification is still queued.
    EXPECT_TRUE(tree.root->Remove(doomed));
    tree.controls.pop_back();
    EXPECT_TRUE(PumpUntil([&] { return tree.listener.seen.size() >= 3; }));
    ASSERT_EQ(3u, tree.listener.seen.size());
    EXPECT_EQ(L"later", tree.listener.seen[0].type);
    EXPECT_EQ(nullptr, tree.listener.seen[0].sender);
    EXPECT_EQ(L"first", tree.listener.seen[1].type);
    EXPECT_EQ(L"second", tree.listener.seen[2].type);
}

// A listener that pumps messages while handling outer must not cause outer or inner to be
// delivered again; the order stays outer, inner, during.
TEST(Notifications, a_nested_message_loop_in_a_listener_delivers_each_notification_once) {
    TreeWindow tree(1);
    CWindowManagerUI& manager = tree.window.manager;
    RecordingControl* sender = tree.controls[0];
    manager.SendNotification(sender, L"outer", 0, 0, true);
    manager.SendNotification(sender, L"inner", 0, 0, true);
    bool nested = false;
    tree.listener.action = [&](ControlNotification& n) {
        if (n.type == L"outer" && !nested) {
            nested = true;
            // A message box would run a loop like this one while the listener waits for the user.
            manager.SendNotification(sender, L"during", 0, 0, true);
            PumpPending();
        }
    };
    EXPECT_TRUE(PumpUntil([&] { return tree.listener.seen.size() >= 3; }));
    PumpPending();
    std::vector<std::wstring> types;
    for (const SeenNotification& seen : tree.listener.seen)
        types.push_back(seen.type);
    EXPECT_EQ((std::vector<std::wstring>{L"outer", L"inner", L"during"}), types);
}

// With delayed destroy on the container, Remove detaches the control at once and clears its
// manager, name entry, focus and timers. Deletion comes only when the loop runs.
TEST(DelayedDestroy, a_control_goes_from_the_tree_at_once_and_from_memory_on_wm_app_1) {
    TreeWindow tree(1);
    CWindowManagerUI& manager = tree.window.manager;
    bool destroyed = false;
    auto* doomed = new RecordingControl(L"doomed", &destroyed);
    ASSERT_TRUE(tree.root->Add(doomed));
    EXPECT_TRUE(manager.SetTimer(doomed, 3, 60000));
    doomed->SetFocus();
    EXPECT_EQ(doomed, manager.GetFocusedControl());
    EXPECT_EQ(doomed, manager.FindControlByName(L"doomed"));

    tree.root->SetDelayedDestroy(true);
    EXPECT_TRUE(tree.root->Remove(doomed));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(nullptr, doomed->GetWindowManager());
    // The detached control is already unknown to the manager, so nothing can reach it after it is deleted.
    EXPECT_EQ(nullptr, manager.FindControlByName(L"doomed"));
    EXPECT_EQ(nullptr, manager.GetFocusedControl());
    const size_t events = doomed->events.size();
    // Window timer 17 was the doomed control's, and the tick no longer reaches it.
    tree.window.SendMessage(WM_TIMER, 17, 0);
    EXPECT_EQ(events, doomed->events.size());
    EXPECT_TRUE(PumpUntil([&] { return destroyed; }));

    bool loose = false;
    // AddDelayedDestroy also takes a control that was never in a tree, and it is deleted only once
    // the loop runs. A null control is passed as well, and the test expects no failure from it.
    manager.AddDelayedDestroy(new RecordingControl(nullptr, &loose));
    manager.AddDelayedDestroy(nullptr);
    EXPECT_FALSE(loose);
    EXPECT_TRUE(PumpUntil([&] { return loose; }));
}
