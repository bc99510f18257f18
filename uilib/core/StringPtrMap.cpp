/*
 * Implements CStringPtrMap by separate chaining: an array of bucket heads, each a doubly linked
 * chain of heap nodes that own a copy of their key. A key's bucket is Hash(key) modulo the bucket
 * count, and a successful Find can move the hit to the head of its chain, so reads change chain
 * order and therefore GetKeyAt order. Only Resize allocates or frees the bucket array; when that
 * allocation fails the map has zero buckets and refuses every insertion.
 */
#include "uilib/core/StringPtrMap.h"

#include <cwchar>
#include <new>

namespace SkinUI {

namespace {

constexpr int kMinimumBuckets = 16;

} // namespace

CStringPtrMap::CStringPtrMap(int buckets) {
    Resize(buckets < kMinimumBuckets ? kMinimumBuckets : buckets);
}

CStringPtrMap::~CStringPtrMap() {
    Resize(0);
}

// Multiplies by 33 and adds each character, walking from the last character to the first, with
// unsigned wrap-around: for "ab" it gives 98, then 98*33+97 = 3331, which lands in bucket 3331 %
// 83 = 11 of a default map.
unsigned CStringPtrMap::Hash(const wchar_t* key) {
    unsigned hash = 0;
    for (size_t i = std::wcslen(key); i > 0; --i)
        hash = hash * 33 + static_cast<unsigned>(key[i - 1]);
    return hash;
}

CStringPtrMap::Node* CStringPtrMap::FindNode(const wchar_t* key) const {
    // An empty map or one without buckets answers at once, without hashing the key.
    if (m_buckets == nullptr || m_count == 0)
        return nullptr;
    for (Node* node = m_buckets[Hash(key) % static_cast<unsigned>(m_bucketCount)]; node != nullptr; node = node->next) {
        if (node->key == key)
            return node;
    }
    return nullptr;
}

void CStringPtrMap::Unlink(Node* node) const {
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        m_buckets[Hash(node->key.GetData()) % static_cast<unsigned>(m_bucketCount)] = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->prev = nullptr;
    node->next = nullptr;
}

void* CStringPtrMap::Find(const wchar_t* key, bool moveToFront) const {
    Node* node = FindNode(key);
    if (node == nullptr)
        return nullptr;
    // FindNode succeeded, so head refers to the bucket slot itself; since node is not the head,
    // Unlink leaves that slot alone and head stays non-null for the prev link below.
    Node*& head = m_buckets[Hash(key) % static_cast<unsigned>(m_bucketCount)];
    if (moveToFront && head != node) {
        Unlink(node);
        node->next = head;
        head->prev = node;
        head = node;
    }
    return node->value;
}

bool CStringPtrMap::Insert(const wchar_t* key, void* value) {
    // Find runs with its default move-to-front, so an already present key is also moved to its
    // chain's head here.
    if (m_buckets == nullptr || Find(key) != nullptr)
        return false;
    Node*& head = m_buckets[Hash(key) % static_cast<unsigned>(m_bucketCount)];
    Node* node = new (std::nothrow) Node{CWideString(key), value, nullptr, head};
    if (node == nullptr)
        return false;
    if (head != nullptr)
        head->prev = node;
    head = node;
    ++m_count;
    return true;
}

void* CStringPtrMap::Set(const wchar_t* key, void* value) {
    if (m_buckets == nullptr)
        return value;
    if (Node* node = FindNode(key)) {
        void* old = node->value;
        node->value = value;
        return old;
    }
    if (!Insert(key, value))
        return value;
    return nullptr;
}

bool CStringPtrMap::Remove(const wchar_t* key) {
    Node* node = FindNode(key);
    if (node == nullptr)
        return false;
    Unlink(node);
    delete node;
    --m_count;
    return true;
}

void CStringPtrMap::RemoveAll() {
    for (int i = 0; i < m_bucketCount; ++i) {
        Node* node = m_buckets[i];
        while (node != nullptr) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        m_buckets[i] = nullptr;
    }
    m_count = 0;
}

void CStringPtrMap::Resize(int buckets) {
    RemoveAll();
    delete[] m_buckets;
    m_buckets = nullptr;
    m_bucketCount = 0;
    if (buckets <= 0)
        return;
    // The () zero-initialises every bucket to an empty chain; with nothrow a failed allocation
    // leaves m_bucketCount at 0.
    m_buckets = new (std::nothrow) Node*[static_cast<size_t>(buckets)]();
    if (m_buckets != nullptr)
        m_bucketCount = buckets;
}

const wchar_t* CStringPtrMap::GetKeyAt(int index) const {
    if (index < 0 || m_count == 0)
        return nullptr;
    int position = 0;
    // Each call walks from the start, so visiting all keys by index costs time quadratic in the
    // count.
    for (int i = m_bucketCount - 1; i >= 0; --i) {
        for (Node* node = m_buckets[i]; node != nullptr; node = node->next) {
            if (position++ == index)
                return node->key.GetData();
        }
    }
    return nullptr;
}

} // namespace SkinUI
