// The call queue with real posted messages to a hidden window pumped on the test thread, and a poster killed in it.
#include "foundation/MsgDispatch.h"

#include "foundation/UniqueHandle.h"
#include "foundation/WindowMultiThreadManager.h"
#include "tests/foundation/AllocationPark.h"

#include <gtest/gtest.h>

#include <process.h>

#include <vector>

namespace {

struct CallSeen {
    uintptr_t a;
    uintptr_t b;
    int drain; // which drain ran it (1 = the first)
};

// A message-only window that drains its queue on the wake messages, as the client windows do.
class DispatchWindow : public CMsgDispatch<DispatchWindow> {
public:
    // The window class is registered once per process, through the static's initializer.
    // HWND_MESSAGE makes the window message-only, and passing this as the creation parameter is
    // what lets Proc find the object.
    explicit DispatchWindow(std::vector<CallSeen>* seen) : seen_(seen) {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &DispatchWindow::Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VelkaroDispatchTestWindow";
            return RegisterClassW(&wc);
        }();
        hwnd_ = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), this);
    }
    ~DispatchWindow() override { DestroyWindow(hwnd_); }

    HWND hwnd() const { return hwnd_; }
    int wakes() const { return wakes_; }

    void Record(uintptr_t a, uintptr_t b) { seen_->push_back({a, b, drains_}); }
    // Runs, then queues a follow-up on its own window (a + 100).
    void RecordAndRepost(uintptr_t a, uintptr_t b) {
        Record(a, b);
        // This pushes onto the same queue while Drain is still running it.
        Post(hwnd_, &DispatchWindow::Record, a + 100, b);
    }

    // Delivers everything waiting for this window.
    void Pump() {
        MSG msg;
        // The loop is filtered to this window and repeats until nothing is left, so wake messages
        // posted during dispatch, such as a repost's, are delivered in the same call.
        while (PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        // The object pointer is stored on WM_NCCREATE, which then still falls through to
        // DefWindowProcW. Messages that arrive before it find zero in GWLP_USERDATA and are only
        // passed on.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<DispatchWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && IsDispatchWakeMessage(message)) {
            ++self->wakes_;
            // Raised before Drain, so every call run by the first wake message is stamped 1.
            ++self->drains_;
            self->Drain();
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    std::vector<CallSeen>* seen_;
    HWND hwnd_ = nullptr;
    int wakes_ = 0;
    int drains_ = 0;
};

struct AlternatingPoster {
    DispatchWindow* window;
    HANDLE myTurn;
    HANDLE otherTurn;
    uintptr_t first; // posts first, first + 2, first + 4, ...
    int count;
};

unsigned __stdcall PostAlternately(void* arg) {
    auto* poster = static_cast<AlternatingPoster*>(arg);
    for (int i = 0; i < poster->count; ++i) {
        // Each thread waits for its own auto-reset event and then signals the other's, so only one
        // posts at a time and the two alternate.
        WaitForSingleObject(poster->myTurn, INFINITE);
        poster->window->Post(poster->window->hwnd(), &DispatchWindow::Record, poster->first + 2 * i, 7);
        SetEvent(poster->otherTurn);
    }
    return 0;
}

// WM_USER is 1024, so WM_USER + 1000 is 2024 and the wake messages are 2025 to 2028; 2024 and 2029
// lie just outside.
TEST(msg_dispatch, wake_messages_are_the_four_numbers_after_wm_user_1000) {
    EXPECT_EQ(WM_DISPATCH_WAKE[0], 2025u);
    EXPECT_EQ(WM_DISPATCH_WAKE[3], 2028u);
    EXPECT_FALSE(IsDispatchWakeMessage(2024));
    EXPECT_TRUE(IsDispatchWakeMessage(2026));
    EXPECT_FALSE(IsDispatchWakeMessage(2029));
}

TEST(msg_dispatch, records_of_two_threads_run_once_each_in_push_order) {
    std::vector<CallSeen> seen;
    DispatchWindow window(&seen);
    ASSERT_TRUE(window.hwnd());

    // The two posters take turns, so the push order is known: 1, 2, 3, ... 10.
    UniqueKernelHandle turnA(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    // turnA starts signalled, so thread A posts first. A posts 1, 3, 5, 7, 9 and B posts 2, 4, 6,
    // 8, 10, interleaved into 1 to 10.
    UniqueKernelHandle turnB(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    AlternatingPoster a{&window, turnA.get(), turnB.get(), 1, 5};
    AlternatingPoster b{&window, turnB.get(), turnA.get(), 2, 5};
    UniqueKernelHandle threadA(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, PostAlternately, &a, 0, nullptr)));
    UniqueKernelHandle threadB(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, PostAlternately, &b, 0, nullptr)));
    HANDLE threads[] = {threadA.get(), threadB.get()};
    // Both posters must have finished before anything is pumped.
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 10000), WAIT_OBJECT_0);

    EXPECT_TRUE(seen.empty()) << "calls run only on the window's thread, from its messages";
    window.Pump();

    ASSERT_EQ(seen.size(), 10u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].a, i + 1);
        EXPECT_EQ(seen[i].b, 7u);
        EXPECT_EQ(seen[i].drain, 1) << "the first wake drains everything";
    }
    // Ten posts times four wake messages is 40, and each wake is counted even when its drain finds
    // the queue empty.
    EXPECT_EQ(window.wakes(), 40) << "four wake messages per post, the later ones find nothing";
}

TEST(msg_dispatch, a_call_posting_to_its_own_window_runs_in_the_same_drain_after_waiting_ones) {
    std::vector<CallSeen> seen;
    DispatchWindow window(&seen);
    // Record 2 is already waiting when the repost is made inside the first drain, so the order is
    // 1, 2, 101, all in drain 1.
    window.Post(window.hwnd(), &DispatchWindow::RecordAndRepost, 1, 0);
    window.Post(window.hwnd(), &DispatchWindow::Record, 2, 0);
    window.Pump();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].a, 1u);
    EXPECT_EQ(seen[1].a, 2u);
    EXPECT_EQ(seen[2].a, 101u);
    for (const CallSeen& call : seen)
        EXPECT_EQ(call.drain, 1);
}

TEST(msg_dispatch, drain_of_an_empty_queue_and_a_record_without_function_make_no_call) {
    std::vector<CallSeen> seen;
    DispatchWindow window(&seen);
    window.Drain();
    EXPECT_TRUE(seen.empty());

    // A record with a null function is queued and woken like any other but must be skipped; the
    // record behind it still runs.
    window.Post(window.hwnd(), nullptr, 1, 1);
    window.Post(window.hwnd(), &DispatchWindow::Record, 2, 2);
    window.Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].a, 2u);

    MsgDispatchCall<DispatchWindow> untouched{&DispatchWindow::Record, 5, 6};
    // PopCall on an empty queue returns false and leaves the caller's record as it was.
    EXPECT_FALSE(window.PopCall(&untouched));
    EXPECT_EQ(untouched.A, 5u);
}

TEST(msg_dispatch, a_destroyed_window_never_runs_its_queued_records) {
    std::vector<CallSeen> seen;
    HWND gone;
    {
        DispatchWindow window(&seen);
        gone = window.hwnd();
        window.Post(window.hwnd(), &DispatchWindow::Record, 1, 0);
        // One record arrives with wake messages through Post and one through PushCall alone;
        // neither may run once the window is gone.
        window.PushCall(&DispatchWindow::Record, 2, 0);
    }
    MSG msg;
    // A null window filter pumps every message left on this thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(IsWindow(gone));
}

// A queue whose owner is not a window: the drain is called directly.
class CountingQueue : public CMsgDispatch<CountingQueue> {
public:
    explicit CountingQueue(std::vector<uintptr_t>* seen) : seen_(seen) {}
    // Only the first argument is kept, so the order the calls run in can be compared with the
    // order they were pushed.
    void Count(uintptr_t a, uintptr_t) { seen_->push_back(a); }

private:
    std::vector<uintptr_t>* seen_;
};

struct KilledPoster {
    CountingQueue* queue;
    HANDLE parked;            // set when the poster stops inside PushCall, holding the queue's lock
    volatile LONG pushed = 0; // calls whose PushCall returned
};

void PushUntilParked(void* param) {
    auto* poster = static_cast<KilledPoster*>(param);
    // The loop has no exit: the thread ends only when the test terminates it at the park.
    ParkAtNextAllocation(poster->parked);
    for (uintptr_t i = 0;; ++i) {
        poster->queue->PushCall(&CountingQueue::Count, i, 0); // stops once the queue needs more memory
        // Counted only after PushCall returns, so the push that the kill cuts off is never
        // counted.
        InterlockedIncrement(&poster->pushed);
    }
}

unsigned __stdcall DrainAndDestroy(void* param) {
    auto* queue = static_cast<CountingQueue*>(param);
    queue->Drain();
    delete queue;
    return 0;
}

TEST(msg_dispatch, a_poster_killed_while_it_holds_the_queue_does_not_lock_out_the_window) {
    UniqueKernelHandle parked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<uintptr_t> seen;
    auto* queue = new CountingQueue(&seen);
    KilledPoster poster{queue, parked.get()};
    CWindowMultiThreadManager workers;
    ASSERT_NE(workers.StartThread(&PushUntilParked, &poster), 0u);
    // parked is manual-reset, so its signal stays set for this wait.
    ASSERT_EQ(WaitForSingleObject(parked.get(), 10000), WAIT_OBJECT_0);
    workers.TerminateAll(); // as the window's destructor does
    StopParking();
    // The count is final once the poster is dead: if pushes 0, 1 and 2 returned, pushed is 3 and
    // the drain must run exactly 0, 1, 2.
    const LONG pushed = poster.pushed;
    ASSERT_GT(pushed, 0);

    // The window's own work after the kill, on a thread of its own so that a hang fails the test instead of
    // stalling it: drain what was queued, then destroy the queue.
    UniqueKernelHandle window(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, DrainAndDestroy, queue, 0, nullptr)));
    ASSERT_EQ(WaitForSingleObject(window.get(), 10000), WAIT_OBJECT_0) << "the window waits for a dead poster's lock";
    ASSERT_EQ(seen.size(), static_cast<size_t>(pushed)) << "every finished post runs, the interrupted one does not";
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i);
}

} // namespace
