#pragma once
// The base of every element of a window's control tree: identity, geometry, visibility and state, the seven
// delegate lists through which outside code observes a control, the plumbing that keeps the window manager
// informed (invalidation, layout requests, focus, events and notifications), the attributes of the layout
// language that every control understands, and the painting of background, images, text and border.

#include "uilib/core/Delegate.h"
#include "uilib/core/StringPtrMap.h"
#include "uilib/core/UIEvents.h"
#include "uilib/core/UIRender.h"
#include "uilib/core/WideString.h"

#include <windows.h>

namespace SkinUI {

class CWindowManagerUI;

// The anchors of a float control as fractions of its parent's width and height.
struct FloatPercent {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

class CControlUI {
public:
    CControlUI() = default;
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Leaves the manager's mouse-leave listeners, then deletes the control: the way controls leave a tree.
    virtual void DeleteSelf();
    // Deletes the cover, frees the custom attributes, fires the destroy listeners and makes the manager forget it.
    virtual ~CControlUI();

    virtual CWideString GetName() const { return m_name; }
    // Renames through the manager's name map while one is attached.
    virtual void SetName(const CWideString& name);
    // The layout-language tag of the class.
    virtual const wchar_t* GetTypeName() const { return L"Control"; }
    // The control or one of its interface sub-objects for a name it knows, else NULL.
    virtual void* AsInterface(const wchar_t* name);
    // 1: the control is a tab stop; 2: it wants the set-cursor event.
    virtual UINT GetInputFlags() { return 0; }
    // A native child window hosted by the control, or NULL.
    virtual HWND GetHostedWindow() { return nullptr; }
    // True when visible and enabled; subclasses act after a true answer.
    virtual bool Activate() { return IsVisible() && IsEnabled(); }
    virtual CWindowManagerUI* GetWindowManager() const { return m_manager; }
    // Sets the manager and the parent (the cover first); with init and a parent given, runs Init.
    virtual void SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* GetParent() const { return m_parent; }
    virtual CControlUI* GetCover() const { return m_cover; }
    // Takes ownership of cover (deleting the previous one) and attaches it over this control.
    virtual void SetCover(CControlUI* cover);

    virtual CWideString GetText() const { return m_text; }
    virtual void SetText(const CWideString& text);

    virtual const RECT& GetRect() const { return m_rect; }
    // The rectangle relative to the parent's top-left corner; all 0 without a parent.
    virtual RECT GetRectInParent() const;
    // The client area: the rectangle, less inset and scroll bars in containers.
    virtual RECT GetContentRect() const { return m_rect; }
    // Stores the (normalised) rectangle, fires the size listeners, clears the update flag, repaints and lays out
    // the cover. A float control takes rect relative to its parent and recomputes its fixed values from it.
    virtual void SetRect(const RECT& rect, bool invalidate = true);
    // Offsets the rectangle (and the cover).
    virtual void MoveBy(int dx, int dy, bool invalidate = true);
    virtual int GetWidth() const { return m_rect.right - m_rect.left; }
    virtual int GetHeight() const { return m_rect.bottom - m_rect.top; }
    virtual int GetX() const { return m_rect.left; }
    virtual int GetY() const { return m_rect.top; }
    virtual RECT GetPadding() const { return m_padding; }
    virtual void SetPadding(const RECT& padding);
    virtual POINT GetFixedPosition() const { return m_fixedPosition; }
    virtual void SetFixedPosition(int x, int y);
    virtual FloatPercent GetFloatPercent() const { return m_floatPercent; }
    virtual void SetFloatPercent(const FloatPercent& percent);
    // 0 means no fixed size (the layout stretches the control).
    virtual int GetFixedWidth() const { return m_fixedWidth; }
    // Negative values are ignored; the parent is laid out again even when the value is unchanged.
    virtual void SetFixedWidth(int width);
    virtual int GetFixedHeight() const { return m_fixedHeight; }
    virtual void SetFixedHeight(int height);
    virtual int GetMinWidth() const { return m_minWidth; }
    // Negative and unchanged values are ignored (as for the other minimum and maximum setters).
    virtual void SetMinWidth(int width);
    // The larger of maximum and minimum width.
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int width);
    virtual int GetMinHeight() const { return m_minHeight; }
    virtual void SetMinHeight(int height);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int height);
    virtual CWideString GetToolTip() const { return m_toolTip; }
    // Stores the text with every "<n>" replaced by CR LF.
    virtual void SetToolTip(const CWideString& text);
    virtual void SetToolTipWidth(int width) { m_toolTipWidth = width; }
    virtual int GetToolTipWidth() const { return m_toolTipWidth; }
    virtual wchar_t GetShortcut() const { return m_shortcut; }
    virtual void SetShortcut(wchar_t shortcut) { m_shortcut = shortcut; }
    virtual bool IsContextMenuEnabled() const { return m_contextMenuEnabled; }
    virtual void SetContextMenuEnabled(bool enabled) { m_contextMenuEnabled = enabled; }
    virtual const CWideString& GetUserData() const { return m_userData; }
    virtual void SetUserData(const CWideString& data) { m_userData = data; }
    virtual UINT_PTR GetTag() const { return m_tag; }
    virtual void SetTag(UINT_PTR tag) { m_tag = tag; }
    // The own and the inherited visibility both set.
    virtual bool IsVisible() const { return m_visible && m_inheritedVisible; }
    virtual void SetVisible(bool visible = true);
    // The visibility passed down by the parent.
    virtual void SetInheritedVisible(bool visible = true);
    virtual bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled = true);
    virtual bool IsMouseEnabled() const { return m_mouseEnabled; }
    virtual void SetMouseEnabled(bool enabled = true) { m_mouseEnabled = enabled; }
    // The keyboard flag while enabled; false while disabled.
    virtual bool IsKeyboardEnabled() const { return m_enabled && m_keyboardEnabled; }
    virtual void SetKeyboardEnabled(bool enabled = true) { m_keyboardEnabled = enabled; }
    virtual bool IsFocused() const { return m_focused; }
    // Asks the manager to give this control the keyboard focus.
    virtual void SetFocus();
    virtual bool IsFloat() const { return m_float; }
    virtual void SetFloat(bool isFloat = true);

    // The first control of this subtree for which proc answers non-NULL, under the FindControlFlags.
    virtual CControlUI* FindControl(FindControlProc proc, void* data, UINT flags);
    // OnInit, then the init listeners.
    virtual void Init();
    virtual void OnInit() {}
    // The event listeners, then OnEvent when they all agree.
    virtual void HandleEvent(ControlEvent& event);
    // Cursor, focus, timer and context-menu handling; everything else bubbles to the parent.
    virtual void OnEvent(ControlEvent& event);

    virtual CWideString GetAttribute(const wchar_t* name);
    // Applies one attribute of the layout language; names no class knows become custom attributes.
    virtual void SetAttribute(const wchar_t* name, const wchar_t* value);
    virtual CWideString GetAttributeList(bool ignored = false);
    // Applies name="value" pairs separated by single blanks, stopping at the first malformed pair.
    virtual void SetAttributeList(const wchar_t* list);
    // The desired size for the layouts; the base answers the fixed size whatever is available.
    virtual SIZE MeasureSize(SIZE available);

    // Paints the control (and its cover) where it meets paintArea; false when stopControl is reached.
    virtual bool Paint(HDC dc, const RECT& paintArea, CControlUI* stopControl);
    // Background colour, background image, state image, text and border, clipped to the round corners.
    virtual bool PaintSelf(HDC dc, const RECT& paintArea, CControlUI* stopControl);
    virtual void PaintBackColor(HDC dc);
    virtual void PaintBackImage(HDC dc);
    virtual void PaintStateImage(HDC dc);
    virtual void PaintText(HDC) {}
    virtual void PaintBorder(HDC dc);
    // Runs after the whole tree painted (for controls on the manager's post-paint list): the listeners' answer.
    virtual bool PostPaint(HDC dc, const RECT& paintArea);

    // Repaints the part of the rectangle that every ancestor lets show.
    void Invalidate();
    bool IsUpdateNeeded() const { return m_updateNeeded; }
    // Marks this control for layout and repaint.
    void NeedUpdate();
    // Marks the parent (or this control without one) for layout and repaint.
    void NeedParentUpdate();
    void SetVirtualWindow(const wchar_t* name);
    // The own virtual-window name, else the nearest ancestor's.
    CWideString GetVirtualWindow() const;

    // ---- appearance ----

    DWORD GetBkColor() const { return m_bkColor; }
    void SetBkColor(DWORD color);
    DWORD GetBkColor2() const { return m_bkColor2; }
    void SetBkColor2(DWORD color);
    DWORD GetBkColor3() const { return m_bkColor3; }
    void SetBkColor3(DWORD color);
    const CWideString& GetBkImage() const { return m_bkImage.description; }
    // Loads the image at once; a float control without fixed size takes the image's size.
    void SetBkImage(const CWideString& description);
    const CWideString& GetForeImage() const { return m_foreImage.description; }
    void SetForeImage(const CWideString& description);
    DWORD GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(DWORD color);
    DWORD GetFocusBorderColor() const { return m_focusBorderColor; }
    void SetFocusBorderColor(DWORD color);
    bool IsColorHsl() const { return m_colorHsl; }
    void SetColorHsl(bool colorHsl);
    RECT GetBorderSizes() const { return m_borderSizes; }
    void SetBorderSizes(int left, int top, int right, int bottom);
    // The same width on all four sides.
    void SetBorderSize(int size);
    SIZE GetBorderRound() const { return m_borderRound; }
    void SetBorderRound(int width, int height);
    int GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    // Parses and loads the description on first use and draws it into the control; false when it cannot be had.
    bool DrawImage(HDC dc, ImageDrawInfo& info);
    // The colour shifted by the process-wide hue, saturation and lightness while "colorhsl" is on.
    DWORD GetAdjustedColor(DWORD color) const;
    // Keeps the first value given for a name; empty names and values are ignored.
    void AddCustomAttribute(const wchar_t* name, const wchar_t* value);
    // The stored value, or NULL.
    const wchar_t* GetCustomAttribute(const wchar_t* name) const;
    void ClearCustomAttributes();

    CDelegateList InitListeners;
    CDelegateList DestroyListeners;
    CDelegateList SizeListeners;
    CDelegateList EventListeners;
    CDelegateList NotifyListeners;
    CDelegateList PaintListeners;
    CDelegateList PostPaintListeners;

protected:
    // The search's pre-tests: visibility, enabled state, the hit point and an accepted subtree to skip.
    bool PassesFindPreTests(FindControlProc proc, void* data, UINT flags);
    // Hands area to the manager after cutting it by every ancestor's rectangle; false when nothing remains or, when
    // requireVisibleAncestors is set, an ancestor is hidden.
    bool InvalidateThroughAncestors(RECT area, bool requireVisibleAncestors);
    // Fills rect with an adjusted colour as the background painting does: an opaque colour over the paint
    // rectangle, a translucent one over the whole control.
    void FillBackground(HDC dc, DWORD color);
    // Sets or clears the focused flag for a set-focus or kill-focus event, without repainting; false for any other.
    bool TakeFocusEvent(const ControlEvent& event);
    // Hot tracking of mouse enter and leave on a control's state bits; true when the event is finished here (a
    // leave onto something still inside the control: the real leave comes later, to the mouse-leave listeners).
    bool TrackHot(const ControlEvent& event, UINT& state);
    // Sets or clears the Focused and Disabled bits of state from the control.
    void RefreshFocusAndDisabledBits(UINT& state) const;
    // Repaints after an image setter: same description with its image loaded changes nothing, else the record is
    // cleared and takes the new description.
    void AssignImage(ImageDrawInfo& info, const CWideString& description);

    CWindowManagerUI* m_manager = nullptr;
    CControlUI* m_parent = nullptr;
    CControlUI* m_cover = nullptr;
    CWideString m_virtualWindow;
    CWideString m_name;
    bool m_updateNeeded = true;
    bool m_contextMenuEnabled = false;
    RECT m_rect = {0, 0, 0, 0};
    RECT m_padding = {0, 0, 0, 0};
    POINT m_fixedPosition = {0, 0};
    int m_fixedWidth = 0;
    int m_fixedHeight = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_maxWidth = 9999;
    int m_maxHeight = 9999;
    bool m_visible = true;
    bool m_inheritedVisible = true;
    bool m_enabled = true;
    bool m_mouseEnabled = true;
    bool m_keyboardEnabled = true;
    bool m_focused = false;
    bool m_float = false;
    FloatPercent m_floatPercent;
    bool m_sizeEventInProgress = false;
    CWideString m_text;
    CWideString m_toolTip;
    wchar_t m_shortcut = 0;
    CWideString m_userData;
    UINT_PTR m_tag = 0;
    DWORD m_bkColor = 0;
    DWORD m_bkColor2 = 0;
    DWORD m_bkColor3 = 0;
    ImageDrawInfo m_bkImage;
    ImageDrawInfo m_foreImage;
    DWORD m_borderColor = 0;
    DWORD m_focusBorderColor = 0;
    bool m_colorHsl = false;
    int m_borderStyle = PS_SOLID;
    int m_toolTipWidth = 300;
    SIZE m_borderRound = {0, 0};
    RECT m_paintRect = {0, 0, 0, 0};
    RECT m_borderSizes = {0, 0, 0, 0};
    // Attribute name -> heap CWideString; the values are owned.
    CStringPtrMap m_customAttributes{83};
};

} // namespace SkinUI
