#pragma once
// Delegates: an object bound to one of its member functions (one untyped argument, bool result), and an owning
// list of them fired in order until one answers false. They let one control watch another without subclassing.

#include "uilib/core/PtrArray.h"

#include <cstring>

namespace SkinUI {

class CDelegateBase {
public:
    CDelegateBase(const CDelegateBase& other) = default;
    CDelegateBase& operator=(const CDelegateBase&) = delete;
    virtual ~CDelegateBase() = default;

    // A heap copy of the same concrete type.
    virtual CDelegateBase* Clone() const = 0;
    // Calls the function on the object with argument.
    virtual bool Call(void* argument) = 0;

    // Same object and same function.
    bool Equals(const CDelegateBase& other) const;
    bool Invoke(void* argument) { return Call(argument); }

protected:
    // The member function is kept as its raw bytes, so the base can compare delegates of any class.
    static constexpr size_t kFunctionBytes = 4 * sizeof(void*);

    CDelegateBase(void* object, const void* function, size_t functionBytes);

    void* m_object;
    unsigned char m_function[kFunctionBytes];
};

// A delegate that calls bool (TFunctionClass::*)(void*) on an object of class TObject.
template <typename TObject, typename TFunctionClass = TObject> class CDelegate : public CDelegateBase {
public:
    using Function = bool (TFunctionClass::*)(void*);

    CDelegate(TObject* object, Function function) : CDelegateBase(object, &function, sizeof(Function)) {
        static_assert(sizeof(Function) <= kFunctionBytes, "member function pointer too large");
    }

    CDelegateBase* Clone() const override { return new CDelegate(*this); }

    bool Call(void* argument) override {
        Function function;
        std::memcpy(&function, m_function, sizeof(Function));
        return (static_cast<TObject*>(m_object)->*function)(argument);
    }
};

template <typename TObject, typename TFunctionClass>
CDelegate<TObject, TFunctionClass> MakeDelegate(TObject* object, bool (TFunctionClass::*function)(void*)) {
    return CDelegate<TObject, TFunctionClass>(object, function);
}

// An owning list of delegates; there is no removal: a delegate stays until the list is destroyed.
class CDelegateList {
public:
    CDelegateList() = default;
    CDelegateList(const CDelegateList&) = delete;
    CDelegateList& operator=(const CDelegateList&) = delete;
    ~CDelegateList();

    // Adds a clone of delegate unless an equal one is held; false only when the list cannot grow.
    bool Add(const CDelegateBase& delegate);
    // Calls the delegates in order; false as soon as one answers false, else true (also when empty).
    bool Fire(void* argument);
    bool HasDelegates() const { return !m_delegates.IsEmpty(); }

private:
    CPtrArray m_delegates;
};

} // namespace SkinUI
