#pragma once
// What the dialog builder and child layout tests build with: a callback that makes logging probe containers for the
// tags that start with "Probe" (and a plain container for "VerticalLayout" while the layouts are not in the
// factory), counting how many probes are alive.

#include "uilib/core/DialogBuilder.h"
#include "uilib/core/UIContainer.h"

#include <memory>
#include <string>
#include <vector>

namespace SkinUITest {

class ProbeCallback;

// A container that logs its additions and attributes, with whether it had a manager and how many children then.
class Probe : public SkinUI::CContainerUI {
public:
    Probe(const wchar_t* tag, ProbeCallback& owner);
    ~Probe() override;

    // The tag as written in the layout.
    const wchar_t* GetTypeName() const override { return m_tag.c_str(); }
    bool Add(SkinUI::CControlUI* control) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

private:
    std::wstring m_tag;
    ProbeCallback& m_owner;
};

class ProbeCallback : public SkinUI::IDialogBuilderCallback {
public:
    SkinUI::CControlUI* CreateCustomControl(const wchar_t* tag) override;

    // Every tag the callback was asked for, in order.
    std::vector<std::wstring> asked;
    // "Tag add ChildTag" and "Tag name=value [manager] children N" lines, in order.
    std::vector<std::wstring> log;
    int alive = 0;
};

struct DeleteControl {
    void operator()(SkinUI::CControlUI* control) const { control->DeleteSelf(); }
};
// A built tree that the test owns.
using OwnedControl = std::unique_ptr<SkinUI::CControlUI, DeleteControl>;

// The names of a container's children, joined by blanks.
std::wstring ChildNames(SkinUI::CControlUI* container);

} // namespace SkinUITest
