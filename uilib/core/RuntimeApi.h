#pragma once
// Functions the UI library looks up at run time, so that a system without them still runs (each caller checks for
// NULL): the layered-window functions of User32.dll, the blending functions of msimg32.dll, the
// text services of msftedit.dll and the class registration of the common controls.

#include <windows.h>

#include <unknwn.h>

class ITextHost;

namespace SkinUI {

using UpdateLayeredWindowFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                                  DWORD);
using SetLayeredWindowAttributesFunction = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
using AlphaBlendFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using GradientFillFunction = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
using CreateTextServicesFunction = HRESULT(WINAPI*)(IUnknown*, ITextHost*, IUnknown**);

// Looked up once per process; NULL when User32.dll lacks the function.
UpdateLayeredWindowFunction GetUpdateLayeredWindow();
SetLayeredWindowAttributesFunction GetSetLayeredWindowAttributes();
// Looked up once per process in msimg32.dll (loaded from the system folder when needed); NULL without it.
AlphaBlendFunction GetAlphaBlend();
GradientFillFunction GetGradientFill();
// The windowless rich edit's factory in msftedit.dll, which is loaded on first use and stays loaded; NULL without it.
CreateTextServicesFunction GetCreateTextServices();
// Registers the common control classes asked for (ICC_* flags), loading comctl32.dll on first use, which then stays
// loaded; false when the library or its registration fails. Only what needs a class of it loads the library: loading
// alone registers all its classes and decodes its icons, about as much private memory as a bare window's.
bool InitCommonControlClasses(DWORD classes);

} // namespace SkinUI
