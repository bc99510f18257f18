#pragma once
// Owners for COM interface pointers and BSTRs: each releases what it holds when it goes.

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <oleauto.h>

template <typename T> void ReleaseComObject(T* object) noexcept {
    object->Release();
}
// One counted reference to an interface; put() is the out slot of QueryInterface and creating calls.
template <typename T> class ComPtr : public UniqueNullHandle<T*, &ReleaseComObject<T>> {
public:
    using UniqueNullHandle<T*, &ReleaseComObject<T>>::UniqueNullHandle;
    T* operator->() const noexcept { return this->get(); }
};
using UniqueBstr = UniqueNullHandle<BSTR, &::SysFreeString>;
