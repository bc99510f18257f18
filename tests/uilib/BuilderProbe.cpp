/*
 * Implements the probe containers and their factory callback. A Probe raises the alive count of
 * the callback that made it on construction and lowers it on destruction, so a test can tell
 * whether every probe the builder made was deleted. Before passing each addition or attribute on
 * to the container, it appends a line to that same callback's log.
 */
#include "tests/uilib/BuilderProbe.h"

#include <cwchar>

namespace SkinUITest {

Probe::Probe(const wchar_t* tag, ProbeCallback& owner) : m_tag(tag), m_owner(owner) {
    ++m_owner.alive;
}

Probe::~Probe() {
    --m_owner.alive;
}

bool Probe::Add(SkinUI::CControlUI* control) {
    m_owner.log.push_back(m_tag + L" add " + control->GetTypeName());
    return CContainerUI::Add(control);
}

void Probe::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // The line is logged before the base applies the attribute, so "children N" is the number of
    // children present when the attribute arrived, and " manager" shows whether a manager was set
    // at that moment.
    m_owner.log.push_back(m_tag + L" " + name + L"=" + value + (m_manager != nullptr ? L" manager" : L"") +
                          L" children " + std::to_wstring(GetCount()));
    CContainerUI::SetAttribute(name, value);
}

SkinUI::CControlUI* ProbeCallback::CreateCustomControl(const wchar_t* tag) {
    asked.push_back(tag);
    // Only the first five characters are compared, case ignored, so "ProbeA" and "probeinner" both
    // make probes while "Prob" does not.
    if (_wcsnicmp(tag, L"Probe", 5) == 0)
        return new Probe(tag, *this);
    if (_wcsicmp(tag, L"VerticalLayout") == 0)
        return new SkinUI::CContainerUI;
    return nullptr;
}

std::wstring ChildNames(SkinUI::CControlUI* control) {
    auto* container = static_cast<SkinUI::IContainerUI*>(control->AsInterface(L"IContainer"));
    std::wstring names;
    // A control that is not a container yields no interface, the loop never runs and the result is
    // an empty string.
    for (int i = 0; container != nullptr && i < container->GetCount(); ++i) {
        if (!names.empty())
            names += L' ';
        names += container->GetItemAt(i)->GetName().GetData();
    }
    return names;
}

} // namespace SkinUITest
