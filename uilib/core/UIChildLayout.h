#pragma once
// The child layout: a container whose content is another layout, named by its "xmlfile" attribute (a skin file or
// a layout text), built into the same window when the control is attached. One layout file can so take in a
// reusable part of another.

#include "uilib/core/UIContainer.h"

namespace SkinUI {

class CChildLayoutUI : public CContainerUI {
public:
    CChildLayoutUI() = default;

    const wchar_t* GetTypeName() const override { return L"ChildLayout"; }
    // "ChildLayout" gives the control itself; other names as the container answers them.
    void* AsInterface(const wchar_t* name) override;
    // Builds the source and appends its root; a source that builds nothing empties the control. Replaces the base
    // initialisation whole: no init hook, no init listeners.
    void Init() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

    // Takes effect at the next attachment.
    void SetChildLayoutXML(const CWideString& source) { m_source = source; }
    const CWideString& GetChildLayoutXML() const { return m_source; }

private:
    CWideString m_source;
};

} // namespace SkinUI
