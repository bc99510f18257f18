/*
 * Checks the delegate list. Adding the same object and function twice still reports success, but
 * that pair fires only once. Firing calls the delegates in the order they were added, stops at the
 * first one that returns false, and returns that result.
 */
#include "uilib/core/Delegate.h"

#include <gtest/gtest.h>

#include <string>

using SkinUI::CDelegateList;
using SkinUI::MakeDelegate;

namespace {

struct Watcher {
    bool OnFirst(void* argument) {
        log += L"first:" + std::to_wstring(*static_cast<int*>(argument)) + L";";
        return true;
    }
    bool OnRefuse(void*) {
        log += L"refuse;";
        return false;
    }
    std::wstring log;
};

} // namespace

TEST(Delegate, a_list_keeps_one_delegate_per_object_and_function) {
    Watcher a;
    Watcher b;
    CDelegateList list;
    EXPECT_FALSE(list.HasDelegates());
    EXPECT_TRUE(list.Add(MakeDelegate(&a, &Watcher::OnFirst)));
    // The duplicate Add also returns true, yet a.log below holds a single entry, so the duplicate
    // is dropped without any error.
    EXPECT_TRUE(list.Add(MakeDelegate(&a, &Watcher::OnFirst)));
    EXPECT_TRUE(list.Add(MakeDelegate(&b, &Watcher::OnFirst)));
    EXPECT_TRUE(list.HasDelegates());
    int value = 5;
    // Fire returns true because every delegate it called returned true.
    EXPECT_TRUE(list.Fire(&value));
    EXPECT_EQ(L"first:5;", a.log);
    EXPECT_EQ(L"first:5;", b.log);
    EXPECT_TRUE(MakeDelegate(&a, &Watcher::OnFirst).Equals(MakeDelegate(&a, &Watcher::OnFirst)));
    EXPECT_FALSE(MakeDelegate(&a, &Watcher::OnFirst).Equals(MakeDelegate(&a, &Watcher::OnRefuse)));
}

TEST(Delegate, firing_stops_at_the_first_false) {
    CDelegateList empty;
    // With no delegates there is nothing to refuse, so the result is true.
    EXPECT_TRUE(empty.Fire(nullptr));

    Watcher first;
    Watcher second;
    Watcher third;
    CDelegateList list;
    EXPECT_TRUE(list.Add(MakeDelegate(&first, &Watcher::OnFirst)));
    EXPECT_TRUE(list.Add(MakeDelegate(&second, &Watcher::OnRefuse)));
    EXPECT_TRUE(list.Add(MakeDelegate(&third, &Watcher::OnFirst)));
    int value = 1;
    EXPECT_FALSE(list.Fire(&value));
    EXPECT_EQ(L"first:1;", first.log);
    EXPECT_EQ(L"refuse;", second.log);
    // third never ran because second returned false before it.
    EXPECT_EQ(L"", third.log);
}
