/*
 * Tests a string-keyed table of untyped pointers kept in chained buckets: hashing, bucket counts,
 * insert, find, set and remove, a map left without buckets, and the order in which GetKeyAt walks
 * the entries, which a default Find changes by moving the found node to the front of its chain.
 */
#include "uilib/core/StringPtrMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using SkinUI::CStringPtrMap;

namespace {

// Makes a distinct pointer from a small integer so stored values can be compared; these pointers
// are never dereferenced.
void* P(int n) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

} // namespace

TEST(StringPtrMap, hash_and_bucket_count) {
    EXPECT_EQ(0u, CStringPtrMap::Hash(L""));
    EXPECT_EQ(3331u, CStringPtrMap::Hash(L"ab"));
    // Asking for 5 buckets gives 16, while a request for 83 is kept as it is.
    EXPECT_EQ(16, CStringPtrMap(5).GetBucketCount());
    EXPECT_EQ(83, CStringPtrMap(83).GetBucketCount());
}

TEST(StringPtrMap, insert_find_set_and_remove) {
    CStringPtrMap map(83);
    EXPECT_TRUE(map.Insert(L"close_btn", P(1)));
    // A second Insert of an existing key fails and keeps the first value; keys compare
    // case-sensitively, so "Close_btn" is a separate entry.
    EXPECT_FALSE(map.Insert(L"close_btn", P(2)));
    EXPECT_TRUE(map.Insert(L"Close_btn", P(3)));
    EXPECT_EQ(P(1), map.Find(L"close_btn"));
    EXPECT_EQ(P(3), map.Find(L"Close_btn"));
    EXPECT_EQ(nullptr, map.Find(L"close"));
    // Set returns the value it replaced, or null when it adds the key.
    EXPECT_EQ(P(1), map.Set(L"close_btn", P(4)));
    EXPECT_EQ(P(4), map.Find(L"close_btn"));
    EXPECT_EQ(nullptr, map.Set(L"new_key", P(5)));
    EXPECT_EQ(P(5), map.Find(L"new_key"));
    EXPECT_EQ(3, map.GetSize());
    EXPECT_TRUE(map.Remove(L"Close_btn"));
    EXPECT_FALSE(map.Remove(L"Close_btn"));
    EXPECT_EQ(2, map.GetSize());
    map.RemoveAll();
    EXPECT_EQ(0, map.GetSize());
    // RemoveAll drops the entries but keeps the buckets.
    EXPECT_EQ(83, map.GetBucketCount());
    EXPECT_EQ(nullptr, map.GetKeyAt(0));
}

TEST(StringPtrMap, without_buckets_nothing_is_stored_and_set_hands_the_value_back) {
    CStringPtrMap map(16);
    EXPECT_TRUE(map.Insert(L"a", P(1)));
    map.Resize(0);
    EXPECT_EQ(0, map.GetBucketCount());
    EXPECT_EQ(nullptr, map.Find(L"a"));
    EXPECT_FALSE(map.Insert(L"a", P(1)));
    EXPECT_EQ(P(9), map.Set(L"a", P(9)));
    EXPECT_FALSE(map.Remove(L"a"));
    map.Resize(-4);
    EXPECT_EQ(0, map.GetBucketCount());
}

TEST(StringPtrMap, iteration_runs_from_the_last_bucket_and_follows_move_to_front) {
    // With 16 buckets "a" (97 % 16 = 1), "q" (113 % 16 = 1) and "b" (98 % 16 = 2).
    CStringPtrMap map(16);
    EXPECT_TRUE(map.Insert(L"a", P(1)));
    EXPECT_TRUE(map.Insert(L"q", P(2)));
    EXPECT_TRUE(map.Insert(L"b", P(3)));
    // Within a chain the most recent insert comes first, so "q" is walked before "a".
    EXPECT_EQ(std::wstring(L"b"), map.GetKeyAt(0));
    EXPECT_EQ(std::wstring(L"q"), map.GetKeyAt(1));
    EXPECT_EQ(std::wstring(L"a"), map.GetKeyAt(2));
    EXPECT_EQ(nullptr, map.GetKeyAt(3));

    // With false the lookup leaves the chain order alone; the default call below moves "a" ahead
    // of "q".
    EXPECT_EQ(P(1), map.Find(L"a", false));
    EXPECT_EQ(std::wstring(L"q"), map.GetKeyAt(1));
    EXPECT_EQ(P(1), map.Find(L"a"));
    EXPECT_EQ(std::wstring(L"a"), map.GetKeyAt(1));
    EXPECT_EQ(std::wstring(L"q"), map.GetKeyAt(2));

    // Removing a node in the middle of a chain keeps the others reachable.
    EXPECT_TRUE(map.Insert(L"A", P(4)));
    // "A" (65 % 16 = 1) goes to the head of bucket 1, making the chain A, a, q, so the removed "a"
    // sits between two nodes.
    EXPECT_TRUE(map.Remove(L"a"));
    std::set<std::wstring> keys;
    // The loop stops at the first null key; a set is used because only membership is checked here.
    for (int i = 0; const wchar_t* key = map.GetKeyAt(i); ++i)
        keys.insert(key);
    EXPECT_EQ((std::set<std::wstring>{L"A", L"b", L"q"}), keys);
}
