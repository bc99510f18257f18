/*
 * Resolves optional system functions by name at run time and hands them out as typed pointers,
 * NULL when absent. Each getter keeps its result in a function-local static, so the look-up runs
 * once per process, C++ makes that first initialisation thread-safe, and later calls return the
 * cached pointer, a cached NULL included. User32.dll functions are looked up only in the module as
 * already loaded, while msimg32.dll, msftedit.dll and comctl32.dll are loaded on demand and never
 * freed.
 */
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

// Loads the module on first use (it stays loaded for the life of the process) and looks the function up in it.
template <typename Function> Function LoadAndLookUp(const wchar_t* module, const char* name, DWORD loadFlags) {
    // The handle from LoadLibraryExW is not kept: the look-up below finds the module again by
    // name, and a failed load makes it return NULL.
    if (::GetModuleHandleW(module) == nullptr)
        ::LoadLibraryExW(module, nullptr, loadFlags);
    return LookUp<Function>(module, name);
}

// The blending functions are wanted even before the first window manager has loaded msimg32.dll.
template <typename Function> Function LookUpMsimg32(const char* name) {
    return LoadAndLookUp<Function>(L"msimg32.dll", name, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
    static const auto function =
        LoadAndLookUp<CreateTextServicesFunction>(L"msftedit.dll", "CreateTextServices", 0);
    return function;
}

bool InitCommonControlClasses(DWORD classes) {
    using InitCommonControlsExFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static const auto function =
        LoadAndLookUp<InitCommonControlsExFunction>(L"comctl32.dll", "InitCommonControlsEx", 0);
    if (function == nullptr)
        return false;
    // The fields are dwSize then dwICC; only the function pointer is cached, so the registration
    // itself runs on every call.
    const INITCOMMONCONTROLSEX request = {sizeof(request), classes};
    return function(&request) != FALSE;
}

} // namespace SkinUI
