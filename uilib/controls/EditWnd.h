#pragma once
// The system edit window that a CEditUI opens over its text area while it is being edited (the class "Edit",
// superclassed as "EditWnd"). It copies every change back into its control, reports Enter, paints with the
// control's colours, draws its own caret in layered windows and closes itself when it loses the focus. The object
// deletes itself when its window is destroyed.

#include "foundation/UniqueHandle.h"
#include "uilib/controls/NativeChildHost.h"

#include <windows.h>

namespace SkinUI {

class CEditUI;

class CEditWnd : public CNativeChildWnd {
public:
    // Creates the window over owner's text area with owner's text and settings, shows it and gives it the focus;
    // false when the window cannot be created (the object is then the caller's to delete unless creation got far
    // enough to destroy the window, which deletes it and clears owner's pointer).
    bool Init(CEditUI* owner);
    // The owner's text area cut by every ancestor; empty when an ancestor hides it.
    RECT CalculatePosition() const override;

    const wchar_t* GetWindowClass() const override { return L"EditWnd"; }
    const wchar_t* GetSuperclass() const override { return L"Edit"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowDestroyed(HWND window) override;

private:
    // The caret blink timer of layered windows, where the system draws no caret.
    static constexpr UINT_PTR kCaretTimerId = 20;

    CEditUI* Owner() const;
    bool IsLayered() const;
    // Passes the focus loss on to the managed window when the focus leaves it too, then closes the window.
    LRESULT HandleKillFocus(WPARAM wParam, LPARAM lParam);
    // Copies the window's text into the control and sends "textchanged".
    LRESULT HandleEditChange();
    // The background brush of the control colour messages (0: the system's colours).
    LRESULT HandleControlColor(HDC dc);
    LRESULT HandlePrint(WPARAM wParam, LPARAM lParam);

    UniqueGdiObject<HBRUSH> m_brush;
    bool m_initialised = false;
    bool m_caretOn = false;
};

} // namespace SkinUI
