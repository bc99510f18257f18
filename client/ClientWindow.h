#pragma once
// What every skinned window of the client shares: the borderless frame built from a layout, the caption drag,
// the round-corner region, the system commands, the call queue its workers report through, closing with a
// result, its worker registry and the process-wide pointer to its one live instance.

#include "foundation/MsgDispatch.h"
#include "foundation/WindowMultiThreadManager.h"
#include "uilib/core/ResourceRef.h"
#include "uilib/core/UIInterfaces.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/WindowWnd.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

// The client's title: the main window's text and the title of every message box the client shows.
inline constexpr wchar_t kMainWindowTitle[] = L"Korvessa";
// The main window's class name; with its title a second start of the client, and the uninstaller, find it.
inline constexpr wchar_t kMainWindowClass[] = L"CMainWnd";
// A registered window message: the uninstaller asks the running client to quit through it. The user has agreed to
// end the client already, so it quits without asking, and its own shut-down ends what it runs.
inline constexpr wchar_t kQuitForUninstallMessage[] = L"Velkaro.QuitForUninstall";
// What the user is told when the skin cannot give a window its layout.
inline constexpr wchar_t kSkinFailureText[] = L"skin.txt文件读写异常，请重启尝试！";

// A control a window looks up in its layout: whether the lookup found it (by name and kind), and whether the
// window can work without it.
struct LayoutControl {
    const wchar_t* name;
    bool found;
    bool needed;
};

// Logs every control of the list that the layout of window lacks; false when the window needs one of them.
[[nodiscard]] bool CheckLayoutControls(const wchar_t* window, std::initializer_list<LayoutControl> controls);

// The parts that do not depend on the window's call-queue type.
class ClientWindowBase : public SkinUI::CWindowWnd, public SkinUI::INotifyUI, public SkinUI::IDialogBuilderCallback {
public:
    // layout: the skin file of the window ("MainWnd.xml"), or the layout text itself.
    explicit ClientWindowBase(SkinUI::ResourceRef layout);

    UINT GetWindowClassStyle() const override { return CS_DBLCLKS; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowDestroyed(HWND) override {}
    // The client's layouts use only the UI library's own tags.
    SkinUI::CControlUI* CreateCustomControl(const wchar_t*) override { return nullptr; }

    // Cuts the window to the layout's round corner; leaves the message to the manager, which lays out.
    virtual LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // One of the client's message boxes owned by this window (icon shown, "确定" and "取消", 492 x 352): 1 when
    // the first button was chosen. A question goes on only on 1. The log keeps its title and text.
    virtual int ShowMessage(const std::wstring& title, const std::wstring& text, int buttons);

    SkinUI::CWindowManagerUI& GetManager() { return m_manager; }
    CWindowMultiThreadManager& GetThreads() { return m_threads; }

protected:
    // Strips the frame, builds the layout, attaches it and looks up the window's controls: 0, or -1 (the creation
    // fails, logged) when the layout does not build or lacks a control the window cannot work without.
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Looks up the controls the window works with in its attached layout; false when one it needs is missing.
    virtual bool FindControls() { return true; }
    // The caption rectangle drags the window, except over buttons, options and rich edit fields.
    LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Close hides, minimise minimises, maximise and the Alt menu do nothing.
    LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // A window's own messages, offered after the shared ones; handled comes in true.
    virtual LRESULT OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    // Runs every call queued on the window.
    virtual void DrainCallQueue() = 0;

    SkinUI::CWindowManagerUI m_manager;
    CWindowMultiThreadManager m_threads;

private:
    SkinUI::ResourceRef m_layout;
};

// A client window whose workers report through Target (MainWindowTarget, SignInWindowTarget, LineWindowTarget).
template <typename Target> class CClientWindow : public ClientWindowBase, public Target {
public:
    explicit CClientWindow(SkinUI::ResourceRef layout) : ClientWindowBase(layout) { Target::SetInstance(this); }
    // Each window class ends its workers in its own destructor, before its members go; this only covers a window
    // class that has no members of its own.
    ~CClientWindow() override { EndWorkers(); }

    HWND DispatchWindow() const override { return GetWindowHandle(); }

    // Queues fn(a, b), a member of the window class W, on this window's own call queue.
    template <typename W> void QueueCall(void (W::*fn)(uintptr_t, uintptr_t), uintptr_t a, uintptr_t b) {
        this->Post(GetWindowHandle(), static_cast<typename Target::Function>(fn), a, b);
    }

    // Queued by the window's own handlers: ends its modal loop, which returns b.
    void CloseWithResult(uintptr_t, uintptr_t b) { Close(static_cast<int>(b)); }

protected:
    void DrainCallQueue() override { this->Drain(); }
    // Ends the workers, then clears the pointer they report through; once done, nothing works on the window.
    void EndWorkers() noexcept {
        m_threads.TerminateAll();
        Target::SetInstance(nullptr);
    }
};
