/*
 * Implements delegate identity by comparing the bound object and the stored function bytes, and
 * the owning list: it stores heap clones, ignores a delegate equal to one it already holds,
 * deletes every clone when destroyed, and fires them in insertion order, stopping at the first
 * false.
 */
#include "uilib/core/Delegate.h"

namespace SkinUI {

CDelegateBase::CDelegateBase(void* object, const void* function, size_t functionBytes) : m_object(object) {
    // Zeroing the whole buffer first keeps the bytes past functionBytes equal, so Equals can
    // compare the full buffer.
    std::memset(m_function, 0, sizeof(m_function));
    std::memcpy(m_function, function, functionBytes);
}

bool CDelegateBase::Equals(const CDelegateBase& other) const {
    return m_object == other.m_object && std::memcmp(m_function, other.m_function, sizeof(m_function)) == 0;
}

CDelegateList::~CDelegateList() {
    for (int i = 0; i < m_delegates.GetSize(); ++i)
        delete static_cast<CDelegateBase*>(m_delegates[i]);
}

bool CDelegateList::Add(const CDelegateBase& delegate) {
    for (int i = 0; i < m_delegates.GetSize(); ++i) {
        auto* held = static_cast<CDelegateBase*>(m_delegates[i]);
        if (held != nullptr && held->Equals(delegate))
            return true;
    }
    CDelegateBase* copy = delegate.Clone();
    if (m_delegates.Add(copy))
        return true;
    delete copy;
    return false;
}

bool CDelegateList::Fire(void* argument) {
    // The count is read again at each step: a delegate may add others while the list fires.
    for (int i = 0; i < m_delegates.GetSize(); ++i) {
        auto* delegate = static_cast<CDelegateBase*>(m_delegates[i]);
        if (delegate != nullptr && !delegate->Call(argument))
            return false;
    }
    return true;
}

} // namespace SkinUI
