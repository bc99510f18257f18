#include "client/MessageBox.h"

#include "foundation/Log.h"
#include "uilib/controls/RichEdit.h"
#include "uilib/core/UIButton.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UILinearLayout.h"
#include "uilib/core/UIRender.h"

#include <cwchar>

using namespace SkinUI;

namespace {

// WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION; the caption goes again at WM_CREATE.
constexpr DWORD kBoxStyle = 0x16C00000;
constexpr DWORD kTextColor = 0xFFA7A5C5;
// GDI+ ClearType grid fit.
constexpr int kClearTypeHint = 5;
constexpr wchar_t kNoticeMark[] = L"公告";
// What a box says when its caller had nothing to say (a service refusal without a message): never an empty box.
constexpr wchar_t kFallbackText[] = L"接口访问失败";
// The title row's height; the body takes what it and the button row leave.
constexpr int kTitleRowHeight = 40;
// The body row's inset on the left and the right.
constexpr int kBodyInset = 15;

// The most characters a box shows. The window's thread lays the text out before the box appears, in a time that
// grows with the square of the length: a service message of thousands of characters froze the window for
// seconds or minutes. The caller logs the text (each client window logs the text of every box it shows, once).
constexpr size_t kMaxShownChars = 1000;
constexpr wchar_t kCutMark[] = L"…";

// The text to show: the fallback when text has nothing visible in it, the first kMaxShownChars characters and
// "…" when it is longer.
CWideString ShownText(const std::wstring& text) {
    const bool blank = text.find_first_not_of(L" \t\r\n\u3000") == std::wstring::npos;
    if (blank)
        return CWideString(kFallbackText);
    if (text.size() <= kMaxShownChars)
        return CWideString(text.c_str());
    size_t cut = kMaxShownChars;
    if (IS_HIGH_SURROGATE(text[cut - 1])) // never half a character
        --cut;
    return CWideString((text.substr(0, cut) + kCutMark).c_str());
}

const MessageBoxLook kClientLook = {
    0,
    L"Korvessa",
    46,
    {0, 0},
    kTextColor,
    {20, 0, 0, 0},
    L"btn/close_btn_hot.png",
    {270, 10, 20, 0},
    true,
    {450, 230},
    {0, 0, 0, 0},
    70,
    {{150, 40}, L"btn/msg_ok_btn.png", 0, 0, 0, {0, 0}, 2},
    {{150, 40}, L"btn/msg_cancle_btn.png", 0, 0, 0, {0, 0}, 2},
    40,
};

// Appends control to parent and hands it back for its set-up.
template <class Control> Control* AddTo(CContainerUI& parent, Control* control) {
    (void)parent.Add(control);
    return control;
}

void ApplyFixedSize(CControlUI& control, SIZE size) {
    control.SetFixedWidth(size.cx);
    control.SetFixedHeight(size.cy);
}

CButtonUI* AddButton(CContainerUI& row, const wchar_t* name, const CWideString& text,
                     const MessageBoxButtonLook& look) {
    CButtonUI* button = AddTo(row, new CButtonUI);
    button->SetName(CWideString(name));
    ApplyFixedSize(*button, look.size);
    button->SetText(text);
    button->SetTextColor(0xFFFFFFFF);
    // Only a background: the buttons look the same when hot or pressed.
    button->SetBkImage(CWideString(look.bkImage));
    button->SetBkColor(look.bkColor);
    button->SetBorderColor(look.borderColor);
    button->SetBorderSize(look.borderSize);
    button->SetBorderRound(look.borderRound.cx, look.borderRound.cy);
    button->SetFont(look.font);
    return button;
}

} // namespace

const MessageBoxLook& ClientMessageBoxLook() {
    return kClientLook;
}

CMessageBoxExWnd::CMessageBoxExWnd(const std::wstring& title, const std::wstring& text, bool showIcon, int buttons,
                                   const std::wstring& okText, const std::wstring& cancelText,
                                   const MessageBoxLook& look)
    : m_title(title.c_str()), m_text(ShownText(text)), m_showIcon(showIcon), m_buttons(buttons),
      m_okText(okText.c_str()), m_cancelText(cancelText.c_str()), m_look(look) {}

CMessageBoxExWnd::~CMessageBoxExWnd() {
    // The controls and the manager must still exist while the window's last messages arrive.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

LRESULT CMessageBoxExWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate();
    case WM_NCHITTEST:
        return OnNcHitTest(lParam);
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCLBUTTONDBLCLK:
        // No non-client area is drawn, and a double click on the caption does not maximise.
        return 0;
    case WM_KEYDOWN:
        // Keys never reach the controls, so Enter and Space cannot answer for the user.
        if (wParam == VK_ESCAPE)
            Close(0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Close(0);
            return 0;
        }
        if ((wParam & 0xFFF0) == SC_KEYMENU)
            return 0;
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    default:
        break;
    }
    LRESULT result = 0;
    if (m_manager.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

LRESULT CMessageBoxExWnd::OnCreate() {
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (style & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_manager.Init(m_hWnd);
    m_manager.SetCaptionRect(RECT{0, 0, 0, m_look.captionBottom});
    (void)m_manager.AttachRoot(BuildControls());
    m_manager.SetLayeredImage(CWideString());
    m_manager.SetShadowColor(0x40000000);
    m_manager.SetShadowSize(6);
    (void)m_manager.AddNotifyListener(this);
    return 0;
}

LRESULT CMessageBoxExWnd::OnNcHitTest(LPARAM lParam) {
    POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(m_hWnd, &point);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const RECT& caption = m_manager.GetCaptionRect();
    if (point.x >= client.left + caption.left && point.x < client.right - caption.right && point.y >= caption.top &&
        point.y < caption.bottom) {
        const CControlUI* control = m_manager.FindControlAt(point);
        if (control != nullptr && std::wcscmp(control->GetTypeName(), L"Button") != 0)
            return HTCAPTION;
    }
    return HTCLIENT;
}

void CMessageBoxExWnd::OnNotify(ControlNotification& notification) {
    if (notification.type == L"windowinit") {
        OnWindowInit();
        return;
    }
    if (!(notification.type == L"click") || notification.sender == nullptr)
        return;
    const CWideString name = notification.sender->GetName();
    if (name == L"close_btn")
        Close(0);
    else if (name == L"ok_btn")
        Close(1);
    else if (name == L"cancel_btn")
        Close(2);
}

void CMessageBoxExWnd::SetVisible(const wchar_t* name, bool visible) {
    if (CControlUI* control = m_manager.FindControlByName(name))
        control->SetVisible(visible);
}

void CMessageBoxExWnd::OnWindowInit() {
    CenterWindow();
    SetVisible(L"waring_ico_ver", m_showIcon);
    SetVisible(L"ok_btn", m_buttons == 1 || m_buttons == 2);
    SetVisible(L"cancel_btn", m_buttons == 2);
    SetVisible(L"mid_ctr", m_buttons == 2);
}

CControlUI* CMessageBoxExWnd::BuildControls() {
    auto* root = new CVerticalLayoutUI;
    root->SetBkColor(0xFF292731);
    BuildTitleRow(*root);
    BuildBodyRow(*root);
    BuildButtonRow(*root);
    return root;
}

void CMessageBoxExWnd::BuildTitleRow(CContainerUI& root) {
    CHorizontalLayoutUI* row = AddTo(root, new CHorizontalLayoutUI);
    row->SetFixedHeight(kTitleRowHeight);
    row->SetBkColor(0xFF0F0E10);

    CLabelUI* title = AddTo(*row, new CLabelUI);
    title->SetName(CWideString(L"title_lab"));
    ApplyFixedSize(*title, m_look.titleSize);
    title->SetTextColor(m_look.titleColor);
    title->SetText(m_title);
    title->SetTextPadding(m_look.titlePadding);

    CButtonUI* close = AddTo(*row, new CButtonUI);
    close->SetName(CWideString(L"close_btn"));
    ApplyFixedSize(*close, SIZE{20, 20});
    close->SetNormalImage(CWideString(L"btn/close_btn.png"));
    close->SetHotImage(CWideString(m_look.closeHotImage));
    close->SetPadding(m_look.closePadding);
}

void CMessageBoxExWnd::BuildBodyRow(CContainerUI& root) {
    CHorizontalLayoutUI* row = AddTo(root, new CHorizontalLayoutUI);
    row->SetInset(RECT{kBodyInset, 0, kBodyInset, 0});

    // The column is built for an icon but its cells stay hidden: shown, it is a one-pixel gap.
    CVerticalLayoutUI* icon = AddTo(*row, new CVerticalLayoutUI);
    icon->SetName(CWideString(L"waring_ico_ver"));
    icon->SetFixedWidth(1);
    icon->SetVisible(false);
    AddTo(*icon, new CControlUI)->SetVisible(false);
    CControlUI* picture = AddTo(*icon, new CControlUI);
    ApplyFixedSize(*picture, SIZE{64, 64});
    picture->SetBkImage(CWideString(L"bkimage/WarningIcon.png"));
    picture->SetVisible(false);
    AddTo(*icon, new CControlUI)->SetVisible(false);

    const bool notice = m_look.noticeForm && std::wcsstr(m_title.GetData(), kNoticeMark) != nullptr;
    // A message too long for the label would be cut off (or, very long, not drawn at all): it gets the notice's
    // scrolling text, so that all of it can be read inside the box.
    CControlUI* content = notice || !MessageFitsLabel() ? BuildNotice() : BuildMessage();
    content->SetName(CWideString(L"content_lab"));
    (void)row->Add(content);
}

bool CMessageBoxExWnd::MessageFitsLabel() {
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const RECT& padding = m_look.contentTextPadding;
    const LONG width = m_look.contentSize.cx > 0 ? m_look.contentSize.cx : client.right - 2 * kBodyInset;
    const LONG height =
        m_look.contentSize.cy > 0 ? m_look.contentSize.cy : client.bottom - kTitleRowHeight - m_look.buttonRowHeight;
    const HDC dc = m_manager.GetDeviceContext();
    RECT line = {0, 0, 0, 0};
    CRenderer::DrawText(dc, &m_manager, line, L"测", 0, -1, DT_CALCRECT | DT_SINGLELINE);
    const LONG lineHeight = line.bottom - line.top;
    // The label draws through GDI+, whose lines wrap a little earlier and stand a little further apart than these
    // GDI measures: half a line of room across and a whole line down keep its last line from being cut.
    RECT measured = {0, 0, width - padding.left - padding.right - lineHeight / 2, 0};
    CRenderer::DrawText(dc, &m_manager, measured, m_text.GetData(), 0, -1,
                        DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL);
    return measured.bottom + lineHeight <= height - padding.top - padding.bottom;
}

CControlUI* CMessageBoxExWnd::BuildNotice() const {
    auto* notice = new CRichEditUI;
    ApplyFixedSize(*notice, m_look.contentSize);
    notice->SetText(m_text);
    notice->SetTextColor(kTextColor);
    notice->SetTextPadding(10, 10, 0, 10);
    notice->SetAttribute(L"align", L"center");
    notice->SetAttribute(L"vscrollbar", L"true");
    // The box has no scroll-bar pictures: a plain thumb shows that the text goes on below.
    notice->SetAttribute(L"vscrollbarstyle", L"width=\"6\" showbutton1=\"false\" showbutton2=\"false\" "
                                             L"thumbcolor=\"#FF6E6C8A\"");
    notice->SetAttribute(L"multiline", L"true");
    notice->SetAttribute(L"autohscroll", L"false");
    // The notice is for reading: typed characters would otherwise change the text on show.
    notice->SetAttribute(L"readonly", L"true");
    return notice;
}

CControlUI* CMessageBoxExWnd::BuildMessage() const {
    auto* message = new CLabelUI;
    ApplyFixedSize(*message, m_look.contentSize);
    message->SetEnabledEffect(true);
    message->SetText(m_text);
    message->SetMultiLine(true);
    message->SetRenderingHint(kClearTypeHint);
    message->SetTextColor(kTextColor);
    message->SetAttribute(L"align", L"center");
    message->SetTextPadding(m_look.contentTextPadding);
    return message;
}

void CMessageBoxExWnd::BuildButtonRow(CContainerUI& root) {
    CHorizontalLayoutUI* row = AddTo(root, new CHorizontalLayoutUI);
    row->SetFixedHeight(m_look.buttonRowHeight);
    // The stretching ends centre whichever buttons are shown.
    (void)row->Add(new CControlUI);
    (void)AddButton(*row, L"ok_btn", m_okText, m_look.ok);
    CControlUI* gap = AddTo(*row, new CControlUI);
    gap->SetName(CWideString(L"mid_ctr"));
    gap->SetFixedWidth(m_look.buttonGap);
    (void)AddButton(*row, L"cancel_btn", m_cancelText, m_look.cancel);
    (void)row->Add(new CControlUI);
}

int ShowMessageBoxEx(HWND parent, const std::wstring& title, const std::wstring& text, bool showIcon, int buttons,
                     const std::wstring& okText, const std::wstring& cancelText, int width, int height,
                     const MessageBoxLook& look) {
    CMessageBoxExWnd box(title, text, showIcon, buttons, okText, cancelText, look);
    // Placed at the origin: "windowinit" centres it.
    if (box.Create(parent, look.windowText, kBoxStyle, look.exStyle, 0, 0, width, height) == nullptr) {
        VLOG(L"message box window not created, error %lu", ::GetLastError());
        return 0;
    }
    return box.RunModal(true, false);
}

std::wstring ErrorCodeText(const int&) {
    return L"未知错误";
}
