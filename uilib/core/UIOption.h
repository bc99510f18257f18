#pragma once
// The option: a button that can be selected. Options that name the same group in one window form a radio group;
// an option without a group toggles on each click, which is what the check box does. Both send "selectchanged".

#include "uilib/core/UIButton.h"

namespace SkinUI {

class COptionUI : public CButtonUI {
public:
    COptionUI() = default;
    // Leaves its group.
    ~COptionUI() override;

    const wchar_t* GetTypeName() const override { return L"Option"; }
    void* AsInterface(const wchar_t* name) override;
    // "click", then selects (in a group) or toggles (without one) with notification.
    bool Activate() override;
    // Joins the group when attached with init; leaves the group of a manager it is taken away from.
    void SetWindowManager(CWindowManagerUI* manager, CControlUI* parent, bool init = true) override;
    // A disabled option keeps only its Selected state bit.
    void SetEnabled(bool enabled = true) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void PaintBackColor(HDC dc) override;
    void PaintStateImage(HDC dc) override;
    void PaintText(HDC dc) override;

    bool IsSelected() const { return m_selected; }
    // Selecting a grouped option deselects the other members; "selectchanged" is sent at once when notify is set
    // (in a group only by the option that became selected).
    virtual void SetSelected(bool selected, bool notify = true);
    CWideString GetGroup() const { return m_group; }
    // An empty name leaves the group; the selection does not change.
    void SetGroup(const CWideString& group);

    const CWideString& GetSelectedImage() const { return m_selectedImage.description; }
    void SetSelectedImage(const CWideString& description);
    const CWideString& GetSelectedHotImage() const { return m_selectedHotImage.description; }
    void SetSelectedHotImage(const CWideString& description);
    // The option's own fore image, drawn over its state images.
    const CWideString& GetForeImage() const { return m_optionForeImage.description; }
    void SetForeImage(const CWideString& description);
    DWORD GetSelectedBkColor() const { return m_selectedBkColor; }
    void SetSelectedBkColor(DWORD color) { m_selectedBkColor = color; }
    DWORD GetSelectedTextColor() const { return m_selectedTextColor; }
    void SetSelectedTextColor(DWORD color) { m_selectedTextColor = color; }

protected:
    bool m_selected = false;
    CWideString m_group;
    DWORD m_selectedBkColor = 0;
    DWORD m_selectedTextColor = 0;
    ImageDrawInfo m_selectedImage;
    ImageDrawInfo m_selectedHotImage;
    ImageDrawInfo m_optionForeImage;

private:
    // Every other member of the option's group in its manager gets SetSelected (false, notify).
    void DeselectOtherMembers(bool notify);
};

// The check box: an option with its own type name.
class CCheckBoxUI : public COptionUI {
public:
    const wchar_t* GetTypeName() const override { return L"CheckBox"; }
    void* AsInterface(const wchar_t* name) override;
    bool GetCheck() const { return IsSelected(); }
    bool IsChecked() const { return IsSelected(); }
};

} // namespace SkinUI
