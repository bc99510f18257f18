#pragma once
// The UI library's growable array of untyped pointers; the pointees are not owned.

namespace SkinUI {

class CPtrArray {
public:
    // A positive capacity allocates that many slots at once.
    explicit CPtrArray(int capacity = 0);
    // An empty array, then every element of other appended in order.
    CPtrArray(const CPtrArray& other);
    CPtrArray& operator=(const CPtrArray&) = delete;
    ~CPtrArray();

    // Frees the slot block; count and capacity 0.
    void Empty();
    bool IsEmpty() const { return m_count == 0; }
    int GetSize() const { return m_count; }
    void** GetData() const { return m_slots; }
    int GetCapacity() const { return m_capacity; }

    // Replaces the block by n NULL slots; count = capacity = n.
    void Resize(int n);
    // Appends; false when the block cannot grow (the array is then unchanged).
    [[nodiscard]] bool Add(void* pointer);
    // Inserts before index (index == count appends); false for an index outside 0..count or out of memory.
    [[nodiscard]] bool InsertAt(int index, void* pointer);
    // Removes count elements from index; false when the range is not inside the array.
    bool Remove(int index, int count = 1);
    // First index holding pointer, -1 when absent.
    int Find(const void* pointer) const;
    // The element, NULL for an index out of range.
    void* GetAt(int index) const;
    // The element without a range check.
    void* operator[](int index) const { return m_slots[index]; }

private:
    bool Grow();

    void** m_slots = nullptr;
    int m_count = 0;
    int m_capacity = 0;
};

} // namespace SkinUI
