#pragma once
// Drives an open message box from the test thread: ShowMessageBoxEx runs its own modal loop, so a thread timer of
// the test thread finds the box and acts on it through its window messages.

#include "client/MessageBox.h"
#include "uilib/core/UIControl.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>

// What a driven box answers when its test gave up on it.
constexpr int kGaveUp = 99;

// Remembers the first window of class CMessageBoxExWnd; a stdcall callback, as 32-bit Windows requires.
inline BOOL CALLBACK RememberBoxWindow(HWND window, LPARAM data) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    if (std::wstring(name) != L"CMessageBoxExWnd")
        return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// The window of this thread's message box, or NULL.
inline HWND FindBoxWindow() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), RememberBoxWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The open message box of this thread, or NULL.
inline CMessageBoxExWnd* FindOpenBox() {
    const HWND window = FindBoxWindow();
    if (window == nullptr)
        return nullptr;
    return dynamic_cast<CMessageBoxExWnd*>(
        reinterpret_cast<SkinUI::CWindowWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA)));
}

// Runs step on every tick of a thread timer once the next box of this thread has been laid out, until step answers
// true. A box still open after about ten seconds is closed with kGaveUp, so that a test fails instead of hanging.
class BoxDriver {
public:
    explicit BoxDriver(std::function<bool(CMessageBoxExWnd&)> step) : m_step(std::move(step)) {
        s_current = this;
        m_timer = ::SetTimer(nullptr, 0, 15, &BoxDriver::OnTick);
    }
    ~BoxDriver() {
        ::KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    BoxDriver(const BoxDriver&) = delete;
    BoxDriver& operator=(const BoxDriver&) = delete;

    // Ticks that reached a laid-out box.
    int ticks = 0;

private:
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
        BoxDriver* driver = s_current;
        if (driver == nullptr || driver->m_done)
            return;
        CMessageBoxExWnd* box = FindOpenBox();
        if (box == nullptr)
            return;
        SkinUI::CControlUI* root = box->GetManager().GetRoot();
        if (root == nullptr || ::IsRectEmpty(&root->GetRect()))
            return;
        if (++driver->ticks > 650) {
            driver->m_done = true;
            ::PostMessageW(box->GetWindowHandle(), WM_CLOSE, kGaveUp, 0);
            return;
        }
        driver->m_done = driver->m_step(*box);
    }

    static inline BoxDriver* s_current = nullptr;
    std::function<bool(CMessageBoxExWnd&)> m_step;
    UINT_PTR m_timer = 0;
    bool m_done = false;
};

inline SkinUI::CControlUI& Control(CMessageBoxExWnd& box, const wchar_t* name) {
    SkinUI::CControlUI* control = box.GetManager().FindControlByName(name);
    if (control == nullptr) {
        // Nothing may unwind through the box's window procedure: a missing control ends the test program.
        ADD_FAILURE() << "no control named " << testing::PrintToString(std::wstring(name));
        std::abort();
    }
    return *control;
}

inline POINT Centre(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

inline LPARAM PointParam(POINT point) {
    return MAKELPARAM(point.x, point.y);
}

inline void ClickControl(CMessageBoxExWnd& box, const wchar_t* name) {
    const LPARAM at = PointParam(Centre(Control(box, name).GetRect()));
    box.SendMessage(WM_MOUSEMOVE, 0, at);
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    box.SendMessage(WM_LBUTTONUP, 0, at);
}
