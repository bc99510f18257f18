#pragma once
// A layout or resource named by a string or by a 16-bit number, in one word (the MAKEINTRESOURCE form).

#include <windows.h>

namespace SkinUI {

class ResourceRef {
public:
    ResourceRef(const wchar_t* text) : m_value(reinterpret_cast<UINT_PTR>(text)) {}
    ResourceRef(WORD number) : m_value(number) {}

    // Values below 0x10000 are numbers; anything else points to a NUL-terminated wide string.
    bool IsNumber() const { return m_value < 0x10000; }
    WORD GetNumber() const { return static_cast<WORD>(m_value); }
    const wchar_t* GetText() const { return IsNumber() ? nullptr : reinterpret_cast<const wchar_t*>(m_value); }
    // The form the resource functions take.
    LPCWSTR AsResourceName() const { return reinterpret_cast<LPCWSTR>(m_value); }

private:
    UINT_PTR m_value;
};

} // namespace SkinUI
