#pragma once
// The system date picker that a CDateTimeUI opens over itself (the class "SysDateTimePick32", superclassed as
// "DateTimeWnd"). It hands the picked date back when it loses the focus, clears on Delete or Backspace, cancels
// on Escape, and closes itself in every case. The object deletes itself when its window is destroyed.

#include "uilib/controls/NativeChildHost.h"

#include <windows.h>

namespace SkinUI {

class CDateTimeUI;

class CDateTimeWnd : public CNativeChildWnd {
public:
    // Creates the window over owner when it does not exist yet, sets owner's date (today's when owner shows no
    // text), shows it and gives it the focus; false when the window cannot be created.
    bool Init(CDateTimeUI* owner);
    // The owner's rectangle cut by every ancestor; empty when an ancestor hides it.
    RECT CalculatePosition() const override;

    const wchar_t* GetWindowClass() const override { return L"DateTimeWnd"; }
    const wchar_t* GetSuperclass() const override { return L"SysDateTimePick32"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowDestroyed(HWND window) override;

private:
    CDateTimeUI* Owner() const;
    // Takes the date unless the picker was cleared or cancelled, passes a focus loss of the whole window on to the
    // managed window, then closes.
    LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
    // Delete, Backspace and Escape end the picker with state.
    LRESULT EndWithKey(WPARAM wParam, LPARAM lParam, int state);

    // Set once WM_CLOSE destroys the window: the focus loss that the destruction itself causes must not close it
    // a second time from inside.
    bool m_closing = false;
};

} // namespace SkinUI
