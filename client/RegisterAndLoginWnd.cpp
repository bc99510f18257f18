/*
 * Runs the sign-in and account window, whose pages are tabs of one layout chosen by the opening
 * page number or by the navigation buttons. A submit, by click or Enter, passes through Submit,
 * checks the trimmed input, shows the busy cover (which also sets m_pending, so later submits are
 * dropped) and hands a heap request to a worker that owns it once started. Workers answer through
 * queued calls: a sign-in success chains into the user-information request, whose success closes
 * the window with result 1, while each failure hides the cover and tells the worker's text.
 * Opening on page 2 signs in by itself, with the saved token first and then the saved name and
 * password.
 */
#include "client/RegisterAndLoginWnd.h"

#include "engine/ThreadFunc.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "service/DataManager.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UITabLayout.h"

#include <memory>

using namespace SkinUI;

namespace {

// The tabs of "main_tab".
constexpr int kLoginTab = 0;
// Indexes into "main_tab" as the layout orders its pages; ShowPage passes them to SelectItem
// unchecked.
constexpr int kRegisterTab = 1;
constexpr int kForgottenPasswordTab = 2;
constexpr int kChangePasswordTab = 3;
constexpr int kRechargeTab = 4;

constexpr wchar_t kSigningIn[] = L"正在登录...";
constexpr wchar_t kSubmitting[] = L"正在提交...";

// Dereferenced without a check, so the worker services must hold their data manager before the
// window opens.
CDataManager& Data() {
    return *GetWorkerServices().data;
}

// The machine key of this computer as the state object keeps it: it names the registry value of the token.
std::wstring StoreMachineKey() {
    // Recomputed on each call and stored as UTF-8; the wide form is returned for the encrypted
    // token's load or save.
    const std::wstring key = CDataManager::ComputeMachineKey();
    Data().SetMachineKey(WideToUtf8(key));
    return key;
}

// A saved account value, trimmed; "" when there is none or it does not fit the buffer.
std::wstring LoadSaved(bool (CDataManager::*load)(wchar_t*, size_t)) {
    // Zeroed so that a loader which writes nothing still leaves a terminated, empty text.
    wchar_t buffer[CDataManager::kSavedValueChars] = {};
    if (!(Data().*load)(buffer, CDataManager::kSavedValueChars))
        return std::wstring();
    return TrimTypedText(buffer);
}

// The customer-service contact line of the forgotten-password and recharge pages.
std::wstring ContactText(const wchar_t* lead, const std::wstring& qq) {
    // Two colour-tagged runs: the lead text in one colour, the contact number in another.
    return std::wstring(L"<c a7a5c5>") + lead + L"</c><c f89921>" + qq + L"</c>";
}

// manual is 0 for registering and for the automatic sign-in, and 1 only for the typed sign-in.
std::unique_ptr<AccountRequest> MakeAccountRequest(int manual, const std::wstring& name, const std::wstring& password) {
    return std::make_unique<AccountRequest>(AccountRequest{manual, WideToUtf8(name), WideToUtf8(password)});
}

} // namespace

std::wstring TrimTypedText(std::wstring text) {
    // One character per pass, in this order: a space before a line break shields the break.
    for (const wchar_t* pass : {L"\n", L"\r", L" ", L"\t"})
        TrimChars(text, pass);
    return text;
}

// m_page is read only once, when the window's init notification arrives.
CRegisterAndLoginWnd::CRegisterAndLoginWnd(int page, ResourceRef layout)
    : CModalClientWindow<SignInWindowTarget>(layout), m_page(page) {}

CRegisterAndLoginWnd::~CRegisterAndLoginWnd() {
    // Workers are ended before any member they use is destroyed.
    EndWorkers();
}

LRESULT CRegisterAndLoginWnd::OnOwnMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) {
    // Only Enter that OnReturnKey accepted is marked handled; every other message goes on
    // unhandled, and the 0 is then unused.
    handled = message == WM_KEYDOWN && wParam == VK_RETURN && OnReturnKey();
    return 0;
}

void CRegisterAndLoginWnd::OnNotify(ControlNotification& notification) {
    if (notification.type == L"windowinit")
        OnWindowInit();
    else if (notification.type == L"click")
        OnClick(notification.sender);
}

void CRegisterAndLoginWnd::OnWindowInit() {
    // Each page's contact lines share the one service number read here.
    CenterWindow();
    const std::wstring qq = Data().GetServiceQQ();
    SetControlText(m_toQqBtn, ContactText(L"联系客服找回密码，客服QQ：", qq));
    SetControlText(m_rechargeQqBtn, ContactText(L"联系客服获取卡密，客服QQ：", qq));
    // Clears m_pending as well, so the window opens accepting submits.
    HideBusy();
    // The saved user name fills the sign-in input whichever page opens.
    SetControlText(m_loginAccountEdit, LoadSaved(&CDataManager::LoadUserName));
    // Page 2 selects the sign-in tab before TokenLogin, so a failed automatic sign-in leaves the
    // user on that tab; any page outside 1 to 4 keeps the tab the layout selects.
    switch (m_page) {
    case 1:
        ShowPage(kRegisterTab, L"注册");
        break;
    case 2:
        ShowPage(kLoginTab, L"登录");
        TokenLogin();
        break;
    case 3:
        ShowPage(kChangePasswordTab, L"修改密码");
        break;
    case 4:
        ShowPage(kRechargeTab, L"卡密充值");
        break;
    default:
        break;
    }
}

bool CRegisterAndLoginWnd::FindControls() {
    m_titleNameLab = m_manager.FindControlByName(L"title_name_lab");
    // A "main_tab" of another control type is cast to null and counts as missing.
    m_mainTab = dynamic_cast<CTabLayoutUI*>(m_manager.FindControlByName(L"main_tab"));
    m_loginAccountEdit = m_manager.FindControlByName(L"login_account_edit");
    m_loginPwdEdit = m_manager.FindControlByName(L"login_pwd_edit");
    m_forgetPwdBtn = m_manager.FindControlByName(L"forget_pwd_btn");
    m_loginBtn = m_manager.FindControlByName(L"login_btn");
    m_toRegisterBtn = m_manager.FindControlByName(L"to_register_btn");
    m_registerAccountEdit = m_manager.FindControlByName(L"register_account_edit");
    m_registerPwdEdit = m_manager.FindControlByName(L"register_pwd_edit");
    m_registerVerifyPwdEdit = m_manager.FindControlByName(L"register_verify_pwd_edit");
    m_registerBtn = m_manager.FindControlByName(L"register_btn");
    m_toLoginBtn = m_manager.FindControlByName(L"to_login_btn");
    m_toQqBtn = m_manager.FindControlByName(L"to_qq_btn");
    m_qqSureBtn = m_manager.FindControlByName(L"qq_sure_btn");
    m_newPwdEdit = m_manager.FindControlByName(L"new_pwd_edit");
    m_resetPwdBtn = m_manager.FindControlByName(L"reset_pwd_btn");
    m_rechargeQqBtn = m_manager.FindControlByName(L"recharge_qq_btn");
    m_rechargeCodeEdit = m_manager.FindControlByName(L"recharge_code_edit");
    m_rechargeBtn = m_manager.FindControlByName(L"recharge_btn");
    m_initLoadingVer = m_manager.FindControlByName(L"init_loading_ver");
    m_mainLoadingLab = m_manager.FindControlByName(L"main_loading_lab");
    // The third field is true for the tab layout, every input and every submit button, the
    // controls the header names as needed; labels, navigation buttons and the loading cover are
    // false.
    return CheckLayoutControls(L"注册登录窗口", {{L"title_name_lab", m_titleNameLab != nullptr, false},
                                               {L"main_tab", m_mainTab != nullptr, true},
                                               {L"login_account_edit", m_loginAccountEdit != nullptr, true},
                                               {L"login_pwd_edit", m_loginPwdEdit != nullptr, true},
                                               {L"forget_pwd_btn", m_forgetPwdBtn != nullptr, false},
                                               {L"login_btn", m_loginBtn != nullptr, true},
                                               {L"to_register_btn", m_toRegisterBtn != nullptr, false},
                                               {L"register_account_edit", m_registerAccountEdit != nullptr, true},
                                               {L"register_pwd_edit", m_registerPwdEdit != nullptr, true},
                                               {L"register_verify_pwd_edit", m_registerVerifyPwdEdit != nullptr, true},
                                               {L"register_btn", m_registerBtn != nullptr, true},
                                               {L"to_login_btn", m_toLoginBtn != nullptr, false},
                                               {L"to_qq_btn", m_toQqBtn != nullptr, false},
                                               {L"qq_sure_btn", m_qqSureBtn != nullptr, false},
                                               {L"new_pwd_edit", m_newPwdEdit != nullptr, true},
                                               {L"reset_pwd_btn", m_resetPwdBtn != nullptr, true},
                                               {L"recharge_qq_btn", m_rechargeQqBtn != nullptr, false},
                                               {L"recharge_code_edit", m_rechargeCodeEdit != nullptr, true},
                                               {L"recharge_btn", m_rechargeBtn != nullptr, true},
                                               {L"init_loading_ver", m_initLoadingVer != nullptr, false},
                                               {L"main_loading_lab", m_mainLoadingLab != nullptr, false}});
}

void CRegisterAndLoginWnd::OnClick(CControlUI* sender) {
    if (sender == nullptr)
        return;
    // The close button is matched by name, as no member holds it; it closes with result 0 through
    // the queue.
    if (sender->GetName() == L"close_btn")
        QueueCall(&CRegisterAndLoginWnd::CloseWithResult, 0, 0);
    else if (sender == m_forgetPwdBtn)
        ShowPage(kForgottenPasswordTab, L"忘记密码");
    else if (sender == m_loginBtn)
        Submit(&CRegisterAndLoginWnd::ManualLogin);
    else if (sender == m_toRegisterBtn)
        ShowPage(kRegisterTab, L"注册");
    else if (sender == m_registerBtn)
        Submit(&CRegisterAndLoginWnd::SubmitRegister);
    else if (sender == m_toLoginBtn || sender == m_qqSureBtn)
        ShowPage(kLoginTab, L"登录");
    else if (sender == m_resetPwdBtn)
        Submit(&CRegisterAndLoginWnd::SubmitNewPassword);
    else if (sender == m_rechargeBtn)
        Submit(&CRegisterAndLoginWnd::SubmitRechargeCard);
}

bool CRegisterAndLoginWnd::OnReturnKey() {
    // With no focused control, Enter is left to the manager.
    const CControlUI* focused = m_manager.GetFocusedControl();
    if (focused == nullptr)
        return false;
    const CWideString name = focused->GetName();
    if (name == L"login_account_edit" || name == L"login_pwd_edit")
        Submit(&CRegisterAndLoginWnd::ManualLogin);
    else if (name == L"register_account_edit" || name == L"register_pwd_edit" || name == L"register_verify_pwd_edit")
        Submit(&CRegisterAndLoginWnd::SubmitRegister);
    else if (name == L"new_pwd_edit")
        Submit(&CRegisterAndLoginWnd::SubmitNewPassword);
    else if (name == L"recharge_code_edit")
        Submit(&CRegisterAndLoginWnd::SubmitRechargeCard);
    else
        return false;
    return true;
}

void CRegisterAndLoginWnd::Submit(void (CRegisterAndLoginWnd::*submit)()) {
    // The busy cover keeps clicks off the page, but not the keys of the focused input: Enter held down or
    // pressed again would send the request again, and a second sign-in supersedes the first one's token.
    if (m_pending) {
        VLOG(L"请求进行中，忽略重复提交");
        return;
    }
    (this->*submit)();
}

void CRegisterAndLoginWnd::ShowPage(int tab, const wchar_t* title) {
    if (m_mainTab != nullptr)
        m_mainTab->SelectItem(tab, true);
    // The title changes even when the tab layout is missing.
    SetControlText(m_titleNameLab, title);
}

void CRegisterAndLoginWnd::SubmitRegister() {
    const std::wstring name = InputText(m_registerAccountEdit);
    const std::wstring password = InputText(m_registerPwdEdit);
    const std::wstring repeated = InputText(m_registerVerifyPwdEdit);
    // Checks run in order and the first failure is told alone: name "a" with passwords "x" and "y"
    // passes the two emptiness checks and gets only the mismatch message.
    if (name.empty())
        return Tell(L"账号不能为空");
    if (password.empty())
        return Tell(L"密码不能为空");
    if (password != repeated)
        return Tell(L"两次输入的密码不一致");
    // The cover goes up before the worker starts; StartWorker takes it down again if the start
    // fails.
    ShowBusy(L"正在注册...");
    auto request = MakeAccountRequest(0, name, password);
    // Ownership passes only on a started worker: otherwise the unique_ptr frees the request here.
    if (StartWorker(&RegisterThread, request.get()))
        request.release();
}

void CRegisterAndLoginWnd::ManualLogin() {
    VLOG(L"手动登录");
    const std::wstring name = InputText(m_loginAccountEdit);
    const std::wstring password = InputText(m_loginPwdEdit);
    if (name.empty())
        return Tell(L"账号不能为空");
    if (password.empty())
        return Tell(L"密码不能为空");
    ShowBusy(kSigningIn);
    auto request = MakeAccountRequest(1, name, password);
    if (StartWorker(&LoginThread, request.get()))
        request.release();
}

void CRegisterAndLoginWnd::TokenLogin() {
    // The cover is shown without ShowBusy's label text, but m_pending is set, so Enter during the
    // automatic sign-in is ignored.
    ShowCover(true);
    const std::wstring key = StoreMachineKey();
    wchar_t token[CDataManager::kSavedValueChars] = {};
    // A load failure and an empty token are treated alike: both queue OnTokenMissing, which runs
    // AutoLogin from the queue.
    if (!Data().LoadEncryptedValue(token, CDataManager::kSavedValueChars, key) || token[0] == L'\0') {
        QueueCall(&CRegisterAndLoginWnd::OnTokenMissing, 0, 0);
        return;
    }
    // No sign-in request: the user-information request proves the saved token.
    Data().SetToken(WideToUtf8(token));
    StartGetUser();
}

void CRegisterAndLoginWnd::AutoLogin() {
    const std::wstring name = LoadSaved(&CDataManager::LoadUserName);
    const std::wstring password = LoadSaved(&CDataManager::LoadPassword);
    // The inputs are filled even when one value is empty, so the user sees what was found.
    SetControlText(m_loginAccountEdit, name);
    SetControlText(m_loginPwdEdit, password);
    // No ShowBusy here: the cover TokenLogin raised stays up, and OnAutoLoginUnavailable takes it
    // down.
    if (name.empty() || password.empty()) {
        QueueCall(&CRegisterAndLoginWnd::OnAutoLoginUnavailable, 0, 0);
        return;
    }
    auto request = MakeAccountRequest(0, name, password);
    if (StartWorker(&LoginThread, request.get()))
        request.release();
}

void CRegisterAndLoginWnd::StartGetUser() {
    // The label is reset to the signing-in text whether the request follows a sign-in or a saved
    // token.
    ShowBusy(kSigningIn);
    (void)StartWorker(&GetUserThread, nullptr);
}

void CRegisterAndLoginWnd::SubmitNewPassword() {
    const std::wstring password = InputText(m_newPwdEdit);
    if (password.empty())
        return Tell(L"密码不能为空");
    ShowBusy(kSubmitting);
    // The worker receives a heap copy of the password, since the local text ends with this call.
    auto param = std::make_unique<std::wstring>(password);
    if (StartWorker(&SetPasswordThread, param.get()))
        param.release();
}

void CRegisterAndLoginWnd::SubmitRechargeCard() {
    const std::wstring card = InputText(m_rechargeCodeEdit);
    if (card.empty())
        return Tell(L"卡密不能为空");
    ShowBusy(kSubmitting);
    auto param = std::make_unique<std::wstring>(card);
    if (StartWorker(&PayCardThread, param.get()))
        param.release();
}

bool CRegisterAndLoginWnd::StartWorker(ThreadProc worker, void* param) {
    // A non-zero result from StartThread means the worker runs.
    if (m_threads.StartThread(worker, param) != 0)
        return true;
    VLOG(L"工作线程启动失败：%lu", ::GetLastError());
    HideBusy();
    return false;
}

void CRegisterAndLoginWnd::OnLoginSucceeded(uintptr_t, uintptr_t) {
    // A sign-in completes only with the user information: the cover stays up into the next
    // request.
    StartGetUser();
}

void CRegisterAndLoginWnd::OnRegisterFailed(uintptr_t, uintptr_t b) {
    TellFailure(b);
}

void CRegisterAndLoginWnd::OnLoginFailed(uintptr_t, uintptr_t b) {
    TellFailure(b);
}

void CRegisterAndLoginWnd::OnAutoLoginUnavailable(uintptr_t, uintptr_t) {
    VLOG(L"账号或密码为空，需要手动登录");
    HideBusy();
}

void CRegisterAndLoginWnd::OnTokenMissing(uintptr_t, uintptr_t) {
    VLOG(L"令牌为空，执行账密自动登录");
    AutoLogin();
}

void CRegisterAndLoginWnd::OnUserInfoLoaded(uintptr_t, uintptr_t) {
    // Closes with result 1 through the queue; the cover is not taken down first.
    QueueCall(&CRegisterAndLoginWnd::CloseWithResult, 0, 1);
}

void CRegisterAndLoginWnd::OnUserInfoFailed(uintptr_t a, uintptr_t b) {
    // Only the service's refusal of the token proves the saved sign-in dead: a failure on the way (a server
    // error, a closed connection, a time-out) passes, and the next opening tries the saved sign-in again.
    if (IsTokenRefusedCode(static_cast<int>(a))) {
        // The next opening must not try it again. The user name stays.
        CDataManager& data = Data();
        // Clears the saved password, the in-memory key and token, then writes an empty token under
        // a freshly stored key. Next opening on page 2: TokenLogin finds an empty token, AutoLogin
        // finds the name but no password, and OnAutoLoginUnavailable leaves the typed sign-in with
        // the name filled.
        data.SavePassword(L"");
        data.SetMachineKey(std::string());
        data.SetToken(std::string());
        data.SaveEncryptedValue(L"", StoreMachineKey());
    } else {
        VLOG(L"用户信息请求失败（返回码%d），保留已保存的登录", static_cast<int>(a));
    }
    // Both branches take the cover down and tell the worker's text.
    TellFailure(b);
}

void CRegisterAndLoginWnd::OnPasswordChanged(uintptr_t, uintptr_t) {
    // The cover is taken down before the message, and the window closes with result 0 after it.
    HideBusy();
    Tell(L"密码修改成功");
    QueueCall(&CRegisterAndLoginWnd::CloseWithResult, 0, 0);
}

void CRegisterAndLoginWnd::OnPasswordChangeFailed(uintptr_t, uintptr_t b) {
    TellFailure(b);
}

void CRegisterAndLoginWnd::OnRechargeSucceeded(uintptr_t, uintptr_t) {
    HideBusy();
    // Refreshes the main window's remaining time only when a main window instance exists.
    if (MainWindowTarget* main = MainWindowTarget::Instance())
        main->RefreshRemainingTime(true);
    Tell(L"充值成功");
    QueueCall(&CRegisterAndLoginWnd::CloseWithResult, 0, 0);
}

void CRegisterAndLoginWnd::OnRechargeFailed(uintptr_t, uintptr_t b) {
    TellFailure(b);
}

std::wstring CRegisterAndLoginWnd::InputText(CControlUI* input) const {
    // Every typed value goes through the same trim as the saved ones.
    return input != nullptr ? TrimTypedText(input->GetText().GetData()) : std::wstring();
}

void CRegisterAndLoginWnd::SetControlText(CControlUI* control, const std::wstring& text) {
    if (control != nullptr)
        control->SetText(text.c_str());
}

void CRegisterAndLoginWnd::ShowBusy(const wchar_t* text) {
    SetControlText(m_mainLoadingLab, text);
    ShowCover(true);
}

void CRegisterAndLoginWnd::HideBusy() {
    ShowCover(false);
}

void CRegisterAndLoginWnd::ShowCover(bool shown) {
    // m_pending follows the cover's state even when the layout lacks the cover control, so
    // Submit's guard does not depend on it.
    m_pending = shown;
    if (m_initLoadingVer != nullptr)
        m_initLoadingVer->SetVisible(shown);
}

void CRegisterAndLoginWnd::TellFailure(uintptr_t text) {
    HideBusy();
    // Frees the worker's text after telling it; a null value tells an empty message.
    TellQueuedText(text);
}
