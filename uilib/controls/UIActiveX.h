#pragma once
// A control of the tree that hosts an OLE (ActiveX) control. The hosted control is named by a class id or ProgID
// and made through DllGetClassObject of a named module or through COM's class registry, by default when the host
// first receives its rectangle. It runs windowless when it agrees to (drawn into the managed window and fed that
// window's messages through a message filter), else in a child window of its own.

#include "uilib/controls/ActiveXSite.h"
#include "uilib/core/UIControl.h"
#include "uilib/core/UIInterfaces.h"

#include "foundation/ComPtr.h"

#include <windows.h>

#include <ole2.h>

namespace SkinUI {

class CActiveXWnd;

class CActiveXUI : public CControlUI, public IMessageFilterUI {
public:
    // Takes the thread's own COM initialisation, balanced by the destructor.
    CActiveXUI();
    // Releases the hosted control (this class's release: a derived class has released its part by then).
    ~CActiveXUI() override;

    const wchar_t* GetTypeName() const override { return L"ActiveX"; }
    void* AsInterface(const wchar_t* name) override;
    // A tab stop.
    UINT GetInputFlags() override { return 1; }
    HWND GetHostedWindow() override { return m_hostWindow; }
    // The first rectangle creates the hosted control when that has not been tried; the control follows the rect.
    void SetRect(const RECT& rect, bool invalidate = true) override;
    void MoveBy(int dx, int dy, bool invalidate = true) override;
    void SetVisible(bool visible = true) override;
    void SetInheritedVisible(bool visible = true) override;
    // "clsid", "modulename" and "delaycreate"; the rest go to the base.
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    // A windowless control draws itself into the control's rectangle; nothing of the base is painted.
    bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl) override;

    // Closes and lets go of the hosted control and its site.
    virtual void ReleaseControl();
    // Releases what exists, then makes, sites and in-place activates the control; false when any step fails.
    virtual bool CreateHostedControl();

    // Routes the managed window's messages to a windowless control.
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // A class id in braces or a ProgID; text that neither gives leaves the host unchanged.
    void SetClsidFromString(const wchar_t* text);
    // False for GUID_NULL; otherwise keeps the id, forgets the last creation and creates at once unless delayed.
    bool SetClsid(const CLSID& clsid);
    const CLSID& GetClsid() const { return m_clsid; }
    // Switching to immediate creation with a class id and no creation yet creates the control now.
    void SetDelayCreate(bool delayCreate);
    bool IsDelayCreate() const { return m_delayCreate; }
    // A module that exports DllGetClassObject, tried before the class registry.
    void SetModuleName(const CWideString& name) { m_moduleName = name; }
    const CWideString& GetModuleName() const { return m_moduleName; }
    // An interface of the hosted control: E_POINTER without out, E_PENDING while there is no control.
    HRESULT GetControl(REFIID iid, void** out);

protected:
    friend class CActiveXCtrl;
    friend class CActiveXWnd;

    // WM_KEYDOWN to WM_SYSDEADCHAR.
    static bool IsKeyboardMessage(UINT message) { return message >= WM_KEYFIRST && message <= 0x108; }
    // Whether the site runs its control in a window of its own.
    bool IsWindowed() const;
    // The control rectangle as the hosted control sees it: moved to the origin in a window of its own.
    RECT GetObjectRect() const;
    // The client point of a mouse message of the managed window.
    POINT MessagePoint(UINT message, LPARAM lParam) const;
    // Moves the site's window over the control rectangle.
    void MoveHostedWindow();
    void ShowHostedWindow();
    // The first object from the module's class factory, or NULL.
    ComPtr<IUnknown> CreateFromModule(HRESULT& result);

    bool m_comInitialized;
    CLSID m_clsid = GUID_NULL;
    CWideString m_moduleName;
    bool m_created = false;
    bool m_delayCreate = true;
    ComPtr<IOleObject> m_oleObject;
    ComPtr<CActiveXCtrl> m_site;
    HWND m_hostWindow = nullptr;
};

} // namespace SkinUI
