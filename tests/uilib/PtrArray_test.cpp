/*
 * Pins the growth, bounds, copy and emptying behaviour of CPtrArray, using small integers turned
 * into pointers so each slot's content is easy to check.
 */
#include "uilib/core/PtrArray.h"

#include <gtest/gtest.h>

using SkinUI::CPtrArray;

namespace {

// Gives each n a distinct pointer value that is only compared, never dereferenced.
void* P(int n) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

} // namespace

// The first Add allocates 11 slots; ten elements fit, and the eleventh grows the capacity to 22
// with the earlier elements kept in order.
TEST(PtrArray, grows_to_11_slots_then_doubles_keeping_one_slot_free) {
    CPtrArray array;
    EXPECT_EQ(0, array.GetCapacity());
    EXPECT_TRUE(array.Add(P(1)));
    EXPECT_EQ(11, array.GetCapacity());
    for (int i = 2; i <= 10; ++i)
        EXPECT_TRUE(array.Add(P(i)));
    EXPECT_EQ(11, array.GetCapacity());
    EXPECT_TRUE(array.Add(P(11)));
    EXPECT_EQ(22, array.GetCapacity());
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(P(i + 1), array[i]);

    // A constructor argument of 6 sets the first allotment; six adds fill it and leave a capacity
    // of 12.
    CPtrArray groups(6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(groups.Add(P(i)));
    EXPECT_EQ(12, groups.GetCapacity());
}

TEST(PtrArray, insert_and_remove_check_their_bounds) {
    CPtrArray array;
    // An index equal to the size appends (2 on two elements), while 5 on four elements and -1 are
    // refused and change nothing.
    EXPECT_TRUE(array.InsertAt(0, P(2)));
    EXPECT_TRUE(array.InsertAt(0, P(1)));
    EXPECT_TRUE(array.InsertAt(2, P(4)));
    EXPECT_TRUE(array.InsertAt(2, P(3)));
    EXPECT_FALSE(array.InsertAt(5, P(9)));
    EXPECT_FALSE(array.InsertAt(-1, P(9)));
    ASSERT_EQ(4, array.GetSize());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(P(i + 1), array.GetAt(i));

    // Remove needs a non-negative index, a positive count and index + count within the size:
    // Remove(3, 2) on four elements fails, Remove(1, 2) drops the second and third.
    EXPECT_FALSE(array.Remove(-1));
    EXPECT_FALSE(array.Remove(0, 0));
    EXPECT_FALSE(array.Remove(3, 2));
    EXPECT_TRUE(array.Remove(1, 2));
    ASSERT_EQ(2, array.GetSize());
    EXPECT_EQ(P(1), array[0]);
    EXPECT_EQ(P(4), array[1]);
    // GetAt gives null outside 0 to size - 1.
    EXPECT_EQ(nullptr, array.GetAt(2));
    EXPECT_EQ(nullptr, array.GetAt(-1));
    EXPECT_EQ(1, array.Find(P(4)));
    EXPECT_EQ(-1, array.Find(P(2)));
}

TEST(PtrArray, resize_copy_and_empty) {
    CPtrArray array;
    // Resize sets size and capacity to exactly 3 with null slots; the next Add doubles the
    // capacity to 6. The copy keeps its four elements after the original is emptied.
    array.Resize(3);
    EXPECT_EQ(3, array.GetSize());
    EXPECT_EQ(3, array.GetCapacity());
    EXPECT_EQ(nullptr, array[2]);
    EXPECT_TRUE(array.Add(P(7)));
    EXPECT_EQ(6, array.GetCapacity());

    CPtrArray copy(array);
    EXPECT_EQ(4, copy.GetSize());
    EXPECT_EQ(P(7), copy[3]);
    array.Empty();
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_EQ(nullptr, array.GetData());
    EXPECT_EQ(4, copy.GetSize());
}
