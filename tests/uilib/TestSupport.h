#pragma once
// Helpers shared by the UI library tests: message pumping, a hidden test window with its manager, recording
// controls and listeners, and the fixture skin. Scratch folders and the log sink come from the foundation tests.

#include "uilib/core/UIContainer.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/WindowManager.h"
#include "uilib/core/WindowWnd.h"

#include "tests/foundation/TestSupport.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace SkinUITest {

// Pumps this thread's messages until done() holds or timeoutMs pass; whether done() held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000);
// Pumps every message already waiting.
void PumpPending();

// A hidden top-level window whose messages pass through its window manager first.
class TestWindow : public SkinUI::CWindowWnd {
public:
    explicit TestWindow(HWND owner = nullptr, int width = 300, int height = 200);
    ~TestWindow() override;

    const wchar_t* GetWindowClass() const override { return L"SkinUITestWindow"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    SkinUI::CWindowManagerUI manager;
    // Messages the window received, in order, after the manager saw them.
    std::vector<UINT> received;
    // Runs for every message before the manager; a true answer ends the handling with result 0.
    std::function<bool(UINT, WPARAM, LPARAM)> hook;
};

// A control that records the events it receives and can tell when it is destroyed.
class RecordingControl : public SkinUI::CControlUI {
public:
    explicit RecordingControl(const wchar_t* name = nullptr, bool* destroyed = nullptr);
    ~RecordingControl() override;

    void OnEvent(SkinUI::ControlEvent& event) override;

    std::vector<SkinUI::ControlEvent> events;

private:
    bool* m_destroyed;
};

// A container that tells when it is destroyed.
class RecordingContainer : public SkinUI::CContainerUI {
public:
    explicit RecordingContainer(const wchar_t* name = nullptr, bool* destroyed = nullptr);
    ~RecordingContainer() override;

private:
    bool* m_destroyed;
};

struct SeenNotification {
    std::wstring type;
    SkinUI::CControlUI* sender;
    WPARAM wParam;
    LPARAM lParam;
};

// A notify listener that records what it receives, with an optional action per notification.
class RecordingListener : public SkinUI::INotifyUI {
public:
    void OnNotify(SkinUI::ControlNotification& notification) override;

    std::vector<SeenNotification> seen;
    std::function<void(SkinUI::ControlNotification&)> action;
};

// An RCDATA resource of this program; data is null when there is none.
struct RcDataResource {
    const void* data = nullptr;
    unsigned size = 0;
};
RcDataResource FindRcData(const wchar_t* name);

// The packed fixture skin, a resource of this program.
const void* FixtureSkinData();
unsigned FixtureSkinSize();
// Makes the fixture skin the process's skin archive (once; the archive then stays, as in the programs).
void UseFixtureSkinArchive();

// Sets the skin to plain files under folder for the life of the object, then restores the archive setting.
class PlainSkinFolder {
public:
    explicit PlainSkinFolder(const std::wstring& folder);
    ~PlainSkinFolder();
    PlainSkinFolder(const PlainSkinFolder&) = delete;
    PlainSkinFolder& operator=(const PlainSkinFolder&) = delete;

private:
    SkinUI::CWideString m_path;
    SkinUI::CWideString m_archiveName;
};

} // namespace SkinUITest
