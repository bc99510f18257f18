#pragma once
// The UI library's hash map from wide-string keys to untyped pointers; it owns its nodes and keys, never the values.

#include "uilib/core/WideString.h"

namespace SkinUI {

class CStringPtrMap {
public:
    // The bucket count is raised to at least 16.
    explicit CStringPtrMap(int buckets = 83);
    CStringPtrMap(const CStringPtrMap&) = delete;
    CStringPtrMap& operator=(const CStringPtrMap&) = delete;
    ~CStringPtrMap();

    int GetSize() const { return m_count; }
    int GetBucketCount() const { return m_bucketCount; }
    // The value stored under key, or NULL; a hit moves to the front of its chain unless moveToFront is false.
    void* Find(const wchar_t* key, bool moveToFront = true) const;
    // Adds key; false when it is present already (with a non-NULL value) or the map has no buckets.
    [[nodiscard]] bool Insert(const wchar_t* key, void* value);
    // Replaces the value of a present key and returns the old one; else inserts and returns NULL.
    // Without buckets nothing is stored and value itself comes back, so the caller frees it as a replaced value.
    void* Set(const wchar_t* key, void* value);
    // Deletes the first node with key; false when absent.
    bool Remove(const wchar_t* key);
    // Deletes every node, keeping the bucket count.
    void RemoveAll();
    // Deletes every node and the buckets, then makes the given number of empty buckets (0 leaves none).
    void Resize(int buckets);
    // The key of the index-th node in iteration order (last bucket first, each chain from its head); NULL past the end.
    const wchar_t* GetKeyAt(int index) const;

    static unsigned Hash(const wchar_t* key);

private:
    struct Node {
        CWideString key;
        void* value;
        Node* prev;
        Node* next;
    };

    Node* FindNode(const wchar_t* key) const;
    void Unlink(Node* node) const;

    // Look-ups reorder chains, which the map treats as an implementation detail of a const search.
    mutable Node** m_buckets = nullptr;
    int m_bucketCount = 0;
    int m_count = 0;
};

} // namespace SkinUI
