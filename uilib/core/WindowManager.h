#pragma once
// The per-window heart of the UI library: a CWindowManagerUI owns the control tree of one native window, routes its
// messages to the controls, multiplexes control timers onto window timers, delivers notifications at once or
// through WM_APP+1, deletes controls late, and holds the window's fonts, images and default attributes beside the
// process-wide ones. The process-wide skin settings (module instance, skin archive and its password) live here too.

#include "uilib/core/PtrArray.h"
#include "uilib/core/StringPtrMap.h"
#include "uilib/core/UIEvents.h"
#include "uilib/core/UIInterfaces.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WideString.h"

#include "foundation/UniqueHandle.h"

#include <windows.h>

#include <commctrl.h>

struct ZipArchiveHandle;

namespace SkinUI {

class CControlUI;

// What the window manager asks of a focused rich edit before it moves the focus on Tab.
class IWantTabUI {
public:
    // True when a Tab key pressed while the control has the focus goes into its text.
    virtual bool IsWantTab() const = 0;

protected:
    ~IWantTabUI() = default;
};

// The message on which posted notifications and delayed deletions are handled.
constexpr UINT kDeferredWorkMessage = WM_APP + 1;

// One font of a resource table; the entry owns its font.
struct FontEntry {
    FontEntry() = default;
    FontEntry(const FontEntry&) = delete;
    FontEntry& operator=(const FontEntry&) = delete;
    ~FontEntry();

    HFONT font = nullptr;
    CWideString face;
    // Character height in pixels (the LOGFONT height is its negative).
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool strikeout = false;
    // Measured with the window DC on first use; a tmHeight of 0 means not measured yet.
    TEXTMETRICW metrics = {};
};

// The resource tables that exist in every manager (own) and once per process (shared); all values are owned.
struct WindowResources {
    WindowResources() = default;
    WindowResources(const WindowResources&) = delete;
    WindowResources& operator=(const WindowResources&) = delete;
    ~WindowResources();

    void FreeFonts();
    void FreeImages();
    void FreeDefaultAttributes();
    void FreeMultiLanguageStrings();

    DWORD disabledColor = 0xFFA7A6AA;
    DWORD fontColor = 0xFF000000;
    DWORD linkFontColor = 0xFF0000FF;
    DWORD linkHoverFontColor = 0xFFD3215F;
    DWORD selectedBkColor = 0xFFBAE4FF;
    FontEntry defaultFont;
    // Font id in decimal -> FontEntry*.
    CStringPtrMap fonts{83};
    // Image name -> LoadedImage*.
    CStringPtrMap images{83};
    // Control type name -> CWideString* attribute list.
    CStringPtrMap defaultAttributes{83};
    // String id in decimal -> CWideString*; only the shared table's is used.
    CStringPtrMap multiLanguageStrings{83};
};

class CWindowManagerUI {
public:
    CWindowManagerUI();
    CWindowManagerUI(const CWindowManagerUI&) = delete;
    CWindowManagerUI& operator=(const CWindowManagerUI&) = delete;
    ~CWindowManagerUI();

    // ---- object, control tree and window geometry ----

    // Resets the per-window tables and binds the manager to window (joining the process-wide list).
    void Init(HWND window, const wchar_t* name = nullptr);
    const CWideString& GetName() const { return m_name; }
    // Replaces the control tree; an old root is deleted on the next WM_APP+1.
    bool AttachRoot(CControlUI* root);
    // Attaches a subtree (parent defaults to the control's own) and registers its names.
    bool InitControlTree(CControlUI* control, CControlUI* parent = nullptr);
    // Moves the control's name-map entry to name; false for an empty name, a foreign control or a name in use.
    bool RenameControl(CControlUI* control, const CWideString& name);
    // Drops every reference to a control that is being destroyed.
    void ForgetControl(CControlUI* control);
    CControlUI* GetRoot() const { return m_root; }
    HWND GetWindowHandle() const { return m_hWnd; }
    // The window DC taken at Init and kept for the manager's life; callers never release it.
    HDC GetDeviceContext() const { return m_hDC; }
    // The off-screen bitmap the tree is painted into (NULL before the first paint).
    HBITMAP GetOffscreenBitmap() const { return m_offscreenBitmap.get(); }
    // The DC the off-screen picture stays selected in (NULL before the first paint).
    HDC GetOffscreenDc() const { return m_offscreenBitmap ? m_offscreenDc.get() : nullptr; }
    bool IsPainting() const { return m_painting; }

    // Clamps rect in place (left, top >= 0; right >= left; bottom >= top) and invalidates it.
    void Invalidate(RECT& rect);
    void InvalidateAll();
    // Asks for a layout pass at the next paint; invalidates nothing.
    void SetLayoutNeeded() { m_layoutNeeded = true; }

    // Stores the size and, while no root is attached, resizes the window.
    void SetInitSize(int width, int height);
    SIZE GetInitSize() const { return m_initSize; }
    void SetMinInfo(int width, int height);
    void SetMaxInfo(int width, int height);
    void SetSizeBox(const RECT& rect) { m_sizeBox = rect; }
    // The title-bar area; a bottom of -1 stands for the window height, fixed on the first read.
    void SetCaptionRect(const RECT& rect) { m_caption = rect; }
    RECT& GetCaptionRect();
    void SetRoundCorner(int width, int height);
    SIZE GetRoundCorner() const { return m_roundCorner; }
    void SetShowDirty(bool show) { m_showDirty = show; }

    // ---- layered windows and shadow ----

    bool IsLayered() const { return m_layered; }
    // Per-pixel alpha drawing through UpdateLayeredWindow; never for child windows.
    void SetLayered(bool layered);
    // Fades the whole window through SetLayeredWindowAttributes.
    void SetOpacity(BYTE opacity);
    // The constant alpha of per-pixel layered drawing.
    void SetLayeredOpacity(BYTE opacity);
    BYTE GetOpacity() const { return m_opacity; }
    // Switches to layered drawing with the image description drawn under the controls.
    void SetLayeredImage(const CWideString& description);
    const CWideString& GetLayeredImage() const { return m_layeredImage.description; }
    void SetOpaqueInset(const RECT& inset) { m_opaqueInset = inset; }
    RECT& GetOpaqueInset() { return m_opaqueInset; }
    bool HasOpaqueInset() const;
    void SetShadowSize(int size);
    int GetShadowSize() const { return m_shadowSize; }
    void SetShadowColor(DWORD color);
    DWORD GetShadowColor() const { return m_shadowColor; }
    void SetShadowFocusScales(float scales);
    float GetShadowFocusScales() const { return m_shadowFocusScales; }
    // Draws the shadow band when it is dirty and pushes the off-screen frame to the layered window.
    void PaintShadow();

    // ---- messages, input and focus ----

    // The manager's own handling of a window message; true when handled, with its result in result.
    bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The keyboard pre-handling of a queued message of this manager's window; true when consumed.
    bool PreHandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Offers a queued message to the managers of its window; true when it must not be translated or dispatched.
    static bool PreTranslateWindowMessage(const MSG* message);
    // Offers the message to the accelerator handlers in order; true at the first that answers 0.
    bool TranslateAccelerators(MSG* message);
    bool AddAcceleratorHandler(ITranslateAccelerator* handler);
    bool RemoveAcceleratorHandler(ITranslateAccelerator* handler);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);

    CControlUI* GetFocusedControl() const { return m_focus; }
    // Kill-focus event and "killfocus" to the old focus, set-focus event and "setfocus" to the new one.
    void SetFocusedControl(CControlUI* control, bool focusWindow = true);
    // Gives the focus to the first tab stop at or after control once the window has been laid out.
    void RequestFocus(CControlUI* control);
    // Moves the focus to the next (or previous) tab stop, wrapping round; always true.
    bool FocusNextTabStop(bool forward);
    // The topmost visible, mouse-enabled control under a client point, or NULL.
    CControlUI* FindControlAt(POINT point) const;
    CControlUI* FindControlByName(const wchar_t* name) const;
    POINT GetMousePos() const { return m_lastMousePos; }
    void SetNoActivate(bool noActivate) { m_noActivate = noActivate; }
    bool IsNoActivate() const { return m_noActivate; }
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const { return m_captured; }
    // The keyboard and button state: 0x01 left button, 0x02 right button, 0x04 Shift, 0x08 Ctrl, 0x20 Alt.
    static WORD GetKeyStateFlags();

    void AddMouseLeaveListener(CControlUI* control);
    bool RemoveMouseLeaveListener(CControlUI* control);
    bool AddPostPaint(CControlUI* control);
    bool RemovePostPaint(CControlUI* control);
    // Registers a native child window hosted by a control.
    bool AddNativeWindow(CControlUI* host, HWND child);
    bool RemoveNativeWindow(HWND child);
    // The child's window rectangle in the managed window's client coordinates.
    RECT GetChildWindowRect(HWND child) const;
    CPtrArray* GetLayoutUpdateList() { return &m_layoutUpdates; }

    // ---- timers, notifications and deferred work ----

    // Starts a window timer for the control's timer id (restarting a killed one); false when it runs already.
    bool SetTimer(CControlUI* control, UINT timerId, UINT elapse);
    // Kills the window timer and keeps its record for a restart.
    bool KillTimer(CControlUI* control, UINT timerId);
    void KillControlTimers(CControlUI* control);
    void RemoveAllTimers();

    void SendNotification(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0,
                          bool posted = false, bool allowRepeat = true);
    // Synchronous: the sender's notify delegates, then every listener. Posted: queued for WM_APP+1; without
    // allowRepeat a queued entry of the same sender and type is updated instead.
    void SendNotification(ControlNotification& notification, bool posted = false, bool allowRepeat = true);
    bool AddNotifyListener(INotifyUI* listener);
    void SetUsesVirtualWindows(bool uses) { m_usesVirtualWindows = uses; }
    // Detaches the control and deletes it on the next WM_APP+1.
    void AddDelayedDestroy(CControlUI* control);
    // Posts WM_APP+1 unless it is already waiting.
    void PostDeferredWork();

    // ---- resources and skin settings ----

    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    static HINSTANCE GetResourceModule();
    static CWideString& GetSkinPath();
    static CWideString& GetSkinArchiveName();
    static bool IsSkinArchiveCached() { return true; }
    static ZipArchiveHandle* GetSkinArchiveHandle();
    // The password, or NULL when it is empty.
    static const char* GetSkinArchivePassword();
    // Keeps the password and opens the in-memory archive once; data must outlive the archive's use.
    static void SetSkinArchiveFromMemory(const void* data, unsigned size, const char* password);
    static bool GetHsl(short& hue, short& saturation, short& lightness);
    static CPtrArray* GetControlFactories();

    void SetDefaultFont(const CWideString& face, int size, bool bold, bool underline, bool italic, bool strikeout,
                        bool shared);
    HFONT AddFont(int id, const CWideString& face, int size, bool bold, bool underline, bool italic, bool strikeout,
                  bool shared);
    HFONT GetFont(int id);
    HFONT FindFont(const CWideString& face, int size, bool bold, bool underline, bool italic, bool strikeout) const;
    FontEntry* GetFontEntry(int id);
    FontEntry* GetFontEntryByHandle(HFONT font);
    FontEntry* GetDefaultFontEntry();
    void RemoveAllFonts(bool shared);

    LoadedImage* GetImage(const wchar_t* name) const;
    LoadedImage* GetImageEx(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0, bool useHsl = false);
    LoadedImage* AddImage(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHsl, bool shared);
    void RemoveAllImages(bool shared);

    void AddDefaultAttributes(const wchar_t* typeName, const wchar_t* list, bool shared);
    const wchar_t* GetDefaultAttributes(const wchar_t* typeName) const;
    void RemoveAllDefaultAttributes(bool shared);

    DWORD GetDefaultDisabledColor() const { return m_resources.disabledColor; }
    DWORD GetDefaultFontColor() const { return m_resources.fontColor; }
    DWORD GetDefaultLinkFontColor() const { return m_resources.linkFontColor; }
    DWORD GetDefaultLinkHoverFontColor() const { return m_resources.linkHoverFontColor; }
    DWORD GetDefaultSelectedBkColor() const { return m_resources.selectedBkColor; }
    void SetDefaultDisabledColor(DWORD color, bool shared = false);
    void SetDefaultFontColor(DWORD color, bool shared = false);
    void SetDefaultLinkFontColor(DWORD color, bool shared = false);
    void SetDefaultLinkHoverFontColor(DWORD color, bool shared = false);
    void SetDefaultSelectedBkColor(DWORD color, bool shared = false);
    void SetForceSharedResources(bool force) { m_forceShared = force; }

    static void AddMultiLanguageString(int id, const wchar_t* text);
    static const wchar_t* GetMultiLanguageString(int id);
    // Replaces every token "%{n}" whose number has a multi-language string, also inside replaced text; a token
    // met again inside its own replacement stays as written.
    static void ReplaceLanguageTokens(CWideString& text);

    // Applies one attribute of the layout's "Window" element.
    void SetWindowAttribute(const wchar_t* name, const wchar_t* value);
    void AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value);
    void RemoveAllWindowCustomAttributes();

    bool AddOptionGroup(const wchar_t* group, CControlUI* option);
    CPtrArray* GetOptionGroup(const wchar_t* group) const;
    void RemoveOptionGroup(const wchar_t* group, CControlUI* option);
    void RemoveAllOptionGroups();

private:
    // The window timer of layered windows, which repaints them every 10 ms.
    static constexpr UINT_PTR kLayeredRepaintTimer = 0x2000;

    static CControlUI* CALLBACK RegisterNameProc(CControlUI* control, void* data);
    static CControlUI* CALLBACK HitTestProc(CControlUI* control, void* data);
    static CControlUI* CALLBACK CollectUpdatesProc(CControlUI* control, void* data);
    static CControlUI* CALLBACK ForgetProc(CControlUI* control, void* data);
    static CControlUI* CALLBACK TabStopProc(CControlUI* control, void* data);
    static CControlUI* CALLBACK ShortcutProc(CControlUI* control, void* data);

    void ForgetReferences(CControlUI* control);
    void DeleteDelayedControls();
    void FreeQueuedNotifications();
    void HandleDeferredWork();
    void HandleTimer(WPARAM wParam, LPARAM lParam);
    void HandlePaint();
    void HandlePrintClient(HDC dc, LPARAM flags);
    // Lays out the controls that wait for it and sends "windowinit" after the first layout; false when a layered
    // window must paint its first frame in the next pass.
    bool LayOutPendingControls(const RECT& client);
    // Fills the paint rectangle of the layered surface with the background image (or transparency).
    void PrepareLayeredBackground(const RECT& client, const RECT& paint);
    // Composes the hosted native windows into the layered surface.
    void DrawNativeWindows(const RECT& paint);
    // Makes the painted pixels of a layered frame opaque where GDI left their alpha at 0.
    void FixLayeredAlpha(const RECT& client, const RECT& paint);
    void PushLayeredFrame();
    void ReleaseOffscreenSurfaces();
    // The off-screen surface has the client area's size.
    bool SurfaceFitsClient(const RECT& client) const;
    // An event record with the common fields; point and key state as given.
    ControlEvent MakeEvent(int type, CControlUI* sender, POINT point, WORD keyState, WPARAM wParam = 0,
                           LPARAM lParam = 0) const;
    // The control of this manager under point, or NULL (also when the control belongs to another manager).
    CControlUI* OwnControlAt(POINT point) const;
    void HandleMouseMove(WPARAM wParam, LPARAM lParam);
    void HandleMouseLeave();
    bool HandleMouseHover(WPARAM wParam, LPARAM lParam);
    void HandleButtonMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleContextMenu(WPARAM wParam, LPARAM lParam);
    void HandleCaptureChanged(HWND newOwner);
    void HandleMouseWheel(WPARAM wParam, LPARAM lParam);
    void HandleKeyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleSetCursor(WPARAM wParam, LPARAM lParam);
    void HandleKillFocus(WPARAM wParam);
    void HandleClose();
    void DeactivateToolTip() const;
    // Kill-focus event (naming next) and "killfocus" to the focused control, which loses the focus.
    void KillFocus(CControlUI* next);
    void HandleSize(WPARAM wParam, LPARAM lParam);
    void HandleGetMinMaxInfo(LPARAM lParam) const;
    void DeliverNotification(ControlNotification& notification);
    UINT_PTR NextWindowTimerId();
    WindowResources& TableFor(bool shared);
    // The first manager of the process makes the shared default font from the system's GUI font.
    static void InitSharedDefaults();
    void MeasureFont(FontEntry& entry) const;
    static CPtrArray& Managers();
    static UniqueGdiObject<HPEN>& UpdatePen();
    static WindowResources& Shared();

    CWideString m_name;
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    UniqueMemoryDc m_offscreenDc;
    UniqueMemoryDc m_backgroundDc;
    UniqueGdiObject<HBITMAP> m_offscreenBitmap;
    // The pixels of a layered surface (bottom-up rows), else NULL.
    BYTE* m_offscreenBits = nullptr;
    UniqueGdiObject<HBITMAP> m_backgroundBitmap;
    BYTE* m_backgroundBits = nullptr;
    // The size both surfaces were made at.
    SIZE m_surfaceSize = {0, 0};

    // The tooltip width last sent to the tooltip window; -1 before the first.
    int m_toolTipWidth = -1;
    HWND m_toolTipWindow = nullptr;
    TOOLINFOW m_toolInfo = {};
    // How long the mouse rests before WM_MOUSEHOVER while no tooltip window can say.
    DWORD m_hoverTime = 1000;

    bool m_noActivate = false;
    bool m_showDirty = false;

    CControlUI* m_root = nullptr;
    CControlUI* m_focus = nullptr;
    CControlUI* m_hover = nullptr;
    CControlUI* m_pressed = nullptr;
    CControlUI* m_keyPressed = nullptr;
    CControlUI* m_lastToolTip = nullptr;
    // The control that received the last right-button release, for the WM_CONTEXTMENU that the system sends after.
    CControlUI* m_contextMenuTarget = nullptr;
    POINT m_lastMousePos = {-1, -1};

    SIZE m_minTrackSize = {0, 0};
    SIZE m_maxTrackSize = {0, 0};
    SIZE m_initSize = {0, 0};
    RECT m_sizeBox = {0, 0, 0, 0};
    SIZE m_roundCorner = {0, 0};
    RECT m_caption = {0, 0, 0, 0};

    // The last window timer id handed out; control timers run under ids 1..254.
    UINT m_timerIdCounter = 4096;
    bool m_windowInitPending = true;
    bool m_layoutNeeded = false;
    bool m_focusNeeded = false;

    int m_shadowSize = 0;
    DWORD m_shadowColor = 0xFF000000;
    float m_shadowFocusScales = -1.0f;
    bool m_shadowDirty = false;
    BYTE m_opacity = 255;
    bool m_layered = false;
    bool m_layeredRedrawPending = false;
    RECT m_layeredUpdate = {0, 0, 0, 0};
    ImageDrawInfo m_layeredImage;
    RECT m_opaqueInset = {0, 0, 0, 0};

    bool m_mouseTracking = false;
    bool m_captured = false;
    bool m_painting = false;
    bool m_usesVirtualWindows = false;
    bool m_deferredWorkPosted = false;

    CPtrArray m_notifyListeners;
    CPtrArray m_timers;
    CPtrArray m_messageFilters;
    CPtrArray m_postPaintControls;
    CPtrArray m_nativeWindows;
    CPtrArray m_nativeWindowHosts;
    CPtrArray m_delayedDestroy;
    CPtrArray m_queuedNotifications;
    CPtrArray m_layoutUpdates;
    CPtrArray m_mouseLeaveListeners;
    CPtrArray m_acceleratorHandlers;

    CStringPtrMap m_names{83};
    CStringPtrMap m_customAttributes{83};
    CStringPtrMap m_optionGroups{83};

    bool m_forceShared = false;
    WindowResources m_resources;
    ULONG_PTR m_gdiplusToken = 0;
};

} // namespace SkinUI
