/*
 * Implements the shared UI test helpers: pumping the thread's message queue, a hidden popup window
 * that hands each message to its window manager, controls and a listener that record what reaches
 * them, and lookup of the packed fixture skin among the program's RCDATA resources. The manager's
 * instance is set to this program's module during static initialization, before any window is
 * created.
 */
#include "tests/uilib/TestSupport.h"

namespace SkinUITest {

namespace {

// Window classes and resources of the tests belong to this program.
const bool g_instanceSet = (SkinUI::CWindowManagerUI::SetInstance(::GetModuleHandleW(nullptr)), true);

} // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    // Elapsed time is an unsigned difference of tick counts, so it stays correct when the counter
    // wraps around.
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        MSG msg = {};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // done() is checked again after dispatching, so a condition met by a message returns at
        // once; otherwise the wait ends after 10 ms or as soon as input arrives.
        if (!done())
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void PumpPending() {
    MSG msg = {};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

TestWindow::TestWindow(HWND owner, int width, int height) {
    // The style has no WS_VISIBLE, so the window stays hidden until a test shows it.
    Create(owner, L"SkinUI test", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 50, 50, width, height);
}

TestWindow::~TestWindow() {
    if (::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

LRESULT TestWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A message the hook consumes reaches neither the manager nor received.
    if (hook && hook(message, wParam, lParam))
        return 0;
    // The manager is attached here, before it handles WM_CREATE, so it sees the window's creation.
    if (message == WM_CREATE)
        manager.Init(m_hWnd, L"test");
    LRESULT result = 0;
    const bool handled = manager.HandleWindowMessage(message, wParam, lParam, result);
    received.push_back(message);
    if (handled)
        return result;
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

RecordingControl::RecordingControl(const wchar_t* name, bool* destroyed) : m_destroyed(destroyed) {
    if (name != nullptr)
        SetName(SkinUI::CWideString(name));
}

RecordingControl::~RecordingControl() {
    // The flag belongs to the test and must outlive the control; it lets the test see that whoever
    // owned the control deleted it.
    if (m_destroyed != nullptr)
        *m_destroyed = true;
}

void RecordingControl::OnEvent(SkinUI::ControlEvent& event) {
    events.push_back(event);
    CControlUI::OnEvent(event);
}

RecordingContainer::RecordingContainer(const wchar_t* name, bool* destroyed) : m_destroyed(destroyed) {
    if (name != nullptr)
        SetName(SkinUI::CWideString(name));
}

RecordingContainer::~RecordingContainer() {
    if (m_destroyed != nullptr)
        *m_destroyed = true;
}

void RecordingListener::OnNotify(SkinUI::ControlNotification& notification) {
    // The type text is copied into a wstring, so the record stays usable after the notification is
    // gone.
    seen.push_back({notification.type.GetData(), notification.sender, notification.wParam, notification.lParam});
    if (action)
        action(notification);
}

RcDataResource FindRcData(const wchar_t* name) {
    RcDataResource found;
    const HMODULE module = ::GetModuleHandleW(nullptr);
    const HRSRC resource = ::FindResourceW(module, name, RT_RCDATA);
    if (resource != nullptr) {
        found.data = ::LockResource(::LoadResource(module, resource));
        found.size = ::SizeofResource(module, resource);
    }
    return found;
}

namespace {

const RcDataResource& Fixture() {
    // The resource is looked up once, on first use, and shared by both accessors.
    static const RcDataResource fixture = FindRcData(L"FIXTURE_SKIN");
    return fixture;
}

} // namespace

const void* FixtureSkinData() {
    return Fixture().data;
}

unsigned FixtureSkinSize() {
    return Fixture().size;
}

void UseFixtureSkinArchive() {
    SkinUI::CWindowManagerUI::SetSkinArchiveFromMemory(FixtureSkinData(), FixtureSkinSize(), FIXTURE_SKIN_PASSWORD);
}

PlainSkinFolder::PlainSkinFolder(const std::wstring& folder)
    : m_path(SkinUI::CWindowManagerUI::GetSkinPath()), m_archiveName(SkinUI::CWindowManagerUI::GetSkinArchiveName()) {
    // GetSkinPath and GetSkinArchiveName are assigned through, so they refer to the manager's
    // process-wide settings; both were saved by value first so the destructor can put them back.
    SkinUI::CWindowManagerUI::GetSkinPath() = folder.c_str();
    SkinUI::CWindowManagerUI::GetSkinArchiveName().Empty();
}

PlainSkinFolder::~PlainSkinFolder() {
    SkinUI::CWindowManagerUI::GetSkinPath() = m_path;
    SkinUI::CWindowManagerUI::GetSkinArchiveName() = m_archiveName;
}

} // namespace SkinUITest
