#include "uilib/core/RuntimeApi.h"

#include <commctrl.h>

namespace SkinUI {

namespace {

template <typename Function> Function LookUp(const wchar_t* module, const char* name) {
    const HMODULE loaded = ::GetModuleHandleW(module);
    if (loaded == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(loaded, name)));
}

// The blending functions are wanted even before the first window manager has loaded msimg32.dll; the library stays
// loaded for the life of the process.
template <typename Function> Function LookUpMsimg32(const char* name) {
    if (::GetModuleHandleW(L"msimg32.dll") == nullptr)
        ::LoadLibraryExW(L"msimg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return LookUp<Function>(L"msimg32.dll", name);
}

} // namespace

UpdateLayeredWindowFunction GetUpdateLayeredWindow() {
    static const auto function = LookUp<UpdateLayeredWindowFunction>(L"User32.dll", "UpdateLayeredWindow");
    return function;
}

SetLayeredWindowAttributesFunction GetSetLayeredWindowAttributes() {
    static const auto function =
        LookUp<SetLayeredWindowAttributesFunction>(L"User32.dll", "SetLayeredWindowAttributes");
    return function;
}

AlphaBlendFunction GetAlphaBlend() {
    static const auto function = LookUpMsimg32<AlphaBlendFunction>("AlphaBlend");
    return function;
}

GradientFillFunction GetGradientFill() {
    static const auto function = LookUpMsimg32<GradientFillFunction>("GradientFill");
    return function;
}

CreateTextServicesFunction GetCreateTextServices() {
    static const auto function = [] {
        if (::GetModuleHandleW(L"msftedit.dll") == nullptr)
            ::LoadLibraryW(L"msftedit.dll");
        return LookUp<CreateTextServicesFunction>(L"msftedit.dll", "CreateTextServices");
    }();
    return function;
}

bool InitCommonControlClasses(DWORD classes) {
    using InitCommonControlsExFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto function = [] {
        if (::GetModuleHandleW(L"comctl32.dll") == nullptr)
            ::LoadLibraryW(L"comctl32.dll");
        return LookUp<InitCommonControlsExFunction>(L"comctl32.dll", "InitCommonControlsEx");
    }();
    if (function == nullptr)
        return false;
    const INITCOMMONCONTROLSEX request = {sizeof(request), classes};
    return function(&request) != FALSE;
}

} // namespace SkinUI
