#pragma once
// The sign-in and account window: registering, signing in (typed, or by itself with the saved token or the saved
// name and password), changing the password and redeeming a recharge card. Each request runs on a worker that
// reports back through the window's call queue (SignInWindowTarget); the window checks the input, shows its busy
// indicator and tells the outcome with the message box. Its modal result is 1 once a sign-in completed, else 0.

#include "client/ModalClientWindow.h"
#include "engine/WindowTargets.h"

#include <string>

namespace SkinUI {
class CControlUI;
class CTabLayoutUI;
} // namespace SkinUI

class CRegisterAndLoginWnd : public CModalClientWindow<SignInWindowTarget> {
public:
    // page: 1 register, 2 sign in, 3 change password, 4 recharge card; layout: the skin's
    // "RegisterAndLoginWnd.xml", or a layout text.
    explicit CRegisterAndLoginWnd(int page, SkinUI::ResourceRef layout = L"RegisterAndLoginWnd.xml");
    // Ends the window's workers first: they work on its members.
    ~CRegisterAndLoginWnd() override;

    const wchar_t* GetWindowClass() const override { return L"CRegisterAndLoginWnd"; }
    void OnNotify(SkinUI::ControlNotification& notification) override;

    // SignInWindowTarget: the workers' results.
    void OnLoginSucceeded(uintptr_t a, uintptr_t b) override;
    void OnRegisterFailed(uintptr_t a, uintptr_t b) override;
    void OnLoginFailed(uintptr_t a, uintptr_t b) override;
    void OnAutoLoginUnavailable(uintptr_t a, uintptr_t b) override;
    void OnUserInfoLoaded(uintptr_t a, uintptr_t b) override;
    void OnUserInfoFailed(uintptr_t a, uintptr_t b) override;
    void OnPasswordChanged(uintptr_t a, uintptr_t b) override;
    void OnPasswordChangeFailed(uintptr_t a, uintptr_t b) override;
    void OnRechargeSucceeded(uintptr_t a, uintptr_t b) override;
    void OnRechargeFailed(uintptr_t a, uintptr_t b) override;
    // Queued by the window itself when no token is saved: falls back to the saved name and password.
    void OnTokenMissing(uintptr_t a, uintptr_t b);

protected:
    LRESULT OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Without its pages and the inputs and buttons that submit them the window cannot work.
    bool FindControls() override;

private:
    void OnWindowInit();
    void OnClick(SkinUI::CControlUI* sender);
    // Enter submits the page whose input has the focus; false leaves the key to the manager.
    bool OnReturnKey();
    // Runs a page's submit unless a request is still pending: one request per submit, however often the button
    // is clicked or Enter pressed while it runs.
    void Submit(void (CRegisterAndLoginWnd::*submit)());
    void ShowPage(int tab, const wchar_t* title);

    void SubmitRegister();
    void ManualLogin();
    void TokenLogin();
    void AutoLogin();
    void StartGetUser();
    void SubmitNewPassword();
    void SubmitRechargeCard();
    // Starts worker with param on the window's registry; true when it runs (it then owns param). A worker that
    // cannot start is logged and the busy indicator hidden, so the user may try again.
    bool StartWorker(ThreadProc worker, void* param);

    // The trimmed text of an input; "" when the layout lacks it.
    std::wstring InputText(SkinUI::CControlUI* input) const;
    void SetControlText(SkinUI::CControlUI* control, const std::wstring& text);
    void ShowBusy(const wchar_t* text);
    void HideBusy();
    // Shows or hides the busy cover; shown means a request is pending.
    void ShowCover(bool shown);
    // Tells the heap text of a failed request and frees it.
    void TellFailure(uintptr_t text);

    int m_page;
    bool m_pending = false;

    SkinUI::CControlUI* m_titleNameLab = nullptr;
    SkinUI::CTabLayoutUI* m_mainTab = nullptr;
    SkinUI::CControlUI* m_loginAccountEdit = nullptr;
    SkinUI::CControlUI* m_loginPwdEdit = nullptr;
    SkinUI::CControlUI* m_forgetPwdBtn = nullptr;
    SkinUI::CControlUI* m_loginBtn = nullptr;
    SkinUI::CControlUI* m_toRegisterBtn = nullptr;
    SkinUI::CControlUI* m_registerAccountEdit = nullptr;
    SkinUI::CControlUI* m_registerPwdEdit = nullptr;
    SkinUI::CControlUI* m_registerVerifyPwdEdit = nullptr;
    SkinUI::CControlUI* m_registerBtn = nullptr;
    SkinUI::CControlUI* m_toLoginBtn = nullptr;
    SkinUI::CControlUI* m_toQqBtn = nullptr;
    SkinUI::CControlUI* m_qqSureBtn = nullptr;
    SkinUI::CControlUI* m_newPwdEdit = nullptr;
    SkinUI::CControlUI* m_resetPwdBtn = nullptr;
    SkinUI::CControlUI* m_rechargeQqBtn = nullptr;
    SkinUI::CControlUI* m_rechargeCodeEdit = nullptr;
    SkinUI::CControlUI* m_rechargeBtn = nullptr;
    SkinUI::CControlUI* m_initLoadingVer = nullptr;
    SkinUI::CControlUI* m_mainLoadingLab = nullptr;
};

// The four single-character trims every typed or saved text goes through: "\n", "\r", " ", then "\t".
std::wstring TrimTypedText(std::wstring text);
