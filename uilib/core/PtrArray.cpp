/*
 * Stores untyped pointers in one block from the C allocator. Add and InsertAt raise the count
 * first and then let Grow reallocate; a failed growth puts the count back, so the array is
 * unchanged. Empty and Resize drop the block altogether.
 */
#include "uilib/core/PtrArray.h"

#include <cstdlib>
#include <cstring>

namespace SkinUI {

namespace {

// The first growth of an empty array gives this many slots; later ones double.
constexpr int kFirstGrowth = 11;

} // namespace

CPtrArray::CPtrArray(int capacity) {
    if (capacity > 0) {
        m_slots = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
        // On allocation failure the array stays empty with capacity 0.
        if (m_slots != nullptr)
            m_capacity = capacity;
    }
}

CPtrArray::CPtrArray(const CPtrArray& other) {
    for (int i = 0; i < other.m_count; ++i) {
        // An allocation failure stops the copy, leaving only the elements appended so far.
        if (!Add(other.m_slots[i]))
            break;
    }
}

CPtrArray::~CPtrArray() {
    std::free(m_slots);
}

void CPtrArray::Empty() {
    std::free(m_slots);
    m_slots = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CPtrArray::Resize(int n) {
    Empty();
    if (n <= 0)
        return;
    m_slots = static_cast<void**>(std::calloc(static_cast<size_t>(n), sizeof(void*)));
    if (m_slots != nullptr) {
        m_count = n;
        m_capacity = n;
    }
}

// Called with the count already raised; keeps one slot free beyond it.
bool CPtrArray::Grow() {
    if (m_count < m_capacity)
        return true;
    // Example: an array of 11 slots holding 10 grows to 22 on the next Add, then to 44.
    const int capacity = m_capacity == 0 ? kFirstGrowth : m_capacity * 2;
    void* block = std::realloc(m_slots, static_cast<size_t>(capacity) * sizeof(void*));
    if (block == nullptr)
        return false;
    m_slots = static_cast<void**>(block);
    m_capacity = capacity;
    return true;
}

bool CPtrArray::Add(void* pointer) {
    ++m_count;
    if (!Grow()) {
        --m_count;
        return false;
    }
    m_slots[m_count - 1] = pointer;
    return true;
}

bool CPtrArray::InsertAt(int index, void* pointer) {
    // Checked before the range test so that appending goes through Add.
    if (index == m_count)
        return Add(pointer);
    if (index < 0 || index > m_count)
        return false;
    ++m_count;
    if (!Grow()) {
        --m_count;
        return false;
    }
    // Shifts the old tail up one slot; after the raise, that tail is count - index - 1 elements.
    std::memmove(m_slots + index + 1, m_slots + index, static_cast<size_t>(m_count - index - 1) * sizeof(void*));
    m_slots[index] = pointer;
    return true;
}

bool CPtrArray::Remove(int index, int count) {
    if (index < 0 || count <= 0 || index + count > m_count)
        return false;
    std::memmove(m_slots + index, m_slots + index + count,
                 static_cast<size_t>(m_count - index - count) * sizeof(void*));
    // The block is never shrunk here; only Empty and Resize release it.
    m_count -= count;
    return true;
}

int CPtrArray::Find(const void* pointer) const {
    for (int i = 0; i < m_count; ++i) {
        if (m_slots[i] == pointer)
            return i;
    }
    return -1;
}

void* CPtrArray::GetAt(int index) const {
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_slots[index];
}

} // namespace SkinUI
