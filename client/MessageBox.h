#pragma once
// The program's own modal message box: one small layered window whose control tree is built in code (so it works
// before any layout of the skin has been read), shown by one call that tells how the box was closed: 0 closed
// (close button, Esc, system close), 1 the first button, 2 the second. A title that contains "公告" turns the
// body into a scrolling rich edit for the service's notice, and so does a message too long for the body.

#include "uilib/core/UIInterfaces.h"
#include "uilib/core/WideString.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/WindowWnd.h"

#include <windows.h>

#include <string>

namespace SkinUI {
class CControlUI;
class CContainerUI;
} // namespace SkinUI

// How one of the two buttons looks; a field left at 0 or empty adds nothing.
struct MessageBoxButtonLook {
    SIZE size;
    const wchar_t* bkImage;
    DWORD bkColor;
    DWORD borderColor;
    int borderSize;
    SIZE borderRound;
    // A font id of the window manager; -1 the default font.
    int font;
};

// The values in which the boxes of the two programs differ; the tree, the names and the results are the same.
struct MessageBoxLook {
    DWORD exStyle;
    // The native window text, whatever title the box shows.
    const wchar_t* windowText;
    // The box is dragged by the rows above this one.
    int captionBottom;
    // The title label's fixed size; 0 stretches.
    SIZE titleSize;
    DWORD titleColor;
    RECT titlePadding;
    const wchar_t* closeHotImage;
    RECT closePadding;
    // Whether a title with "公告" gets the scrolling rich edit instead of the label.
    bool noticeForm;
    // The message's fixed size; 0 stretches.
    SIZE contentSize;
    RECT contentTextPadding;
    int buttonRowHeight;
    MessageBoxButtonLook ok;
    MessageBoxButtonLook cancel;
    // The gap between the two buttons.
    int buttonGap;
};

// The client's box: caption "Korvessa", image buttons in font 2, a 450 x 230 message.
const MessageBoxLook& ClientMessageBoxLook();

// The message box window; one object per box, on the stack of the call that shows it.
class CMessageBoxExWnd : public SkinUI::CWindowWnd, public SkinUI::INotifyUI {
public:
    // Only stores the values (a text with nothing visible in it becomes "接口访问失败"; a very long one is cut to
    // its first part and "…"; the caller logs what it tells the user); the controls are built when the window is
    // created.
    CMessageBoxExWnd(const std::wstring& title, const std::wstring& text, bool showIcon, int buttons,
                     const std::wstring& okText, const std::wstring& cancelText,
                     const MessageBoxLook& look = ClientMessageBoxLook());
    // A window that still exists (its modal loop ended on WM_QUIT) goes with the object.
    ~CMessageBoxExWnd() override;

    const wchar_t* GetWindowClass() const override { return L"CMessageBoxExWnd"; }
    UINT GetWindowClassStyle() const override { return CS_DBLCLKS; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // "windowinit" shows what the arguments ask for; the three buttons close the box with 0, 1 and 2.
    void OnNotify(SkinUI::ControlNotification& notification) override;

    SkinUI::CWindowManagerUI& GetManager() { return m_manager; }

private:
    LRESULT OnCreate();
    // The caption rows drag the box, except over a button.
    LRESULT OnNcHitTest(LPARAM lParam);
    void OnWindowInit();
    SkinUI::CControlUI* BuildControls();
    void BuildTitleRow(SkinUI::CContainerUI& root);
    void BuildBodyRow(SkinUI::CContainerUI& root);
    void BuildButtonRow(SkinUI::CContainerUI& root);
    // Whether the message, wrapped, fits the label's area in the default font.
    bool MessageFitsLabel();
    SkinUI::CControlUI* BuildNotice() const;
    SkinUI::CControlUI* BuildMessage() const;
    void SetVisible(const wchar_t* name, bool visible);

    SkinUI::CWindowManagerUI m_manager;
    SkinUI::CWideString m_title;
    SkinUI::CWideString m_text;
    bool m_showIcon;
    // 1: "ok_btn" only; 2: "ok_btn" and "cancel_btn"; anything else: neither.
    int m_buttons;
    SkinUI::CWideString m_okText;
    SkinUI::CWideString m_cancelText;
    MessageBoxLook m_look;
};

// Shows a modal box owned by parent and returns 0 when it was closed, 1 for okText, 2 for cancelText (or the
// wParam of a WM_CLOSE that reached it from elsewhere); 0 when the window cannot be created.
int ShowMessageBoxEx(HWND parent, const std::wstring& title, const std::wstring& text, bool showIcon, int buttons,
                     const std::wstring& okText, const std::wstring& cancelText, int width, int height,
                     const MessageBoxLook& look = ClientMessageBoxLook());

// The text the main window shows for a failed start: "未知错误", whatever the code.
std::wstring ErrorCodeText(const int& code);
