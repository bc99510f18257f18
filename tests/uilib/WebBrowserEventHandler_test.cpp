/*
 * Checks the answers a CWebBrowserEventHandler subclass that overrides nothing gives for each host
 * callback, and that none of these defaults writes through its out-parameters.
 */
#include "uilib/controls/WebBrowserEventHandler.h"

#include <gtest/gtest.h>

namespace {

using SkinUI::CWebBrowserEventHandler;

// An empty subclass, so every call below reaches the base class's own implementation; being
// instantiable also shows the base leaves nothing pure virtual.
class DefaultHandler : public CWebBrowserEventHandler {};

// The browser acts on these answers: S_OK from ShowContextMenu suppresses its menu, S_FALSE from ShowUI and
// TranslateAccelerator lets it do its own, E_NOTIMPL from GetDropTarget keeps its own drop target.
TEST(WebBrowserEventHandler, a_handler_that_overrides_nothing_gives_the_browser_its_default_answers) {
    DefaultHandler handler;
    CWebBrowserEventHandler& events = handler;
    // Each out-parameter starts as nullptr so the checks at the end can tell whether a default
    // wrote through it.
    LPOLESTR key = nullptr;
    LPWSTR translated = nullptr;
    IDataObject* filtered = nullptr;
    IDropTarget* dropTarget = nullptr;
    const struct {
        const char* operation;
        HRESULT answer;
        HRESULT expected;
    } rows[] = {
        {"ShowContextMenu", events.ShowContextMenu(0, nullptr, nullptr, nullptr), S_OK},
        {"GetHostInfo", events.GetHostInfo(nullptr), S_OK},
        {"ShowUI", events.ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE},
        {"HideUI", events.HideUI(), S_OK},
        {"UpdateUI", events.UpdateUI(), S_OK},
        {"EnableModeless", events.EnableModeless(TRUE), S_OK},
        {"OnDocWindowActivate", events.OnDocWindowActivate(TRUE), S_OK},
        {"OnFrameWindowActivate", events.OnFrameWindowActivate(TRUE), S_OK},
        {"ResizeBorder", events.ResizeBorder(nullptr, nullptr, FALSE), S_OK},
        {"TranslateAccelerator", events.TranslateAccelerator(nullptr, nullptr, 0), S_FALSE},
        {"GetOptionKeyPath", events.GetOptionKeyPath(&key, 0), S_OK},
        {"GetDropTarget", events.GetDropTarget(nullptr, &dropTarget), E_NOTIMPL},
        {"TranslateUrl", events.TranslateUrl(0, nullptr, &translated), S_OK},
        {"FilterDataObject", events.FilterDataObject(nullptr, &filtered), S_OK},
        {"Download", events.Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), S_OK},
    };
    // Every answer was computed while the array was initialised; the loop only compares them and
    // names the operation on a mismatch.
    for (const auto& row : rows)
        EXPECT_EQ(row.answer, row.expected) << row.operation;
    // The defaults write nothing through their out-parameters.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(translated, nullptr);
    EXPECT_EQ(filtered, nullptr);
    EXPECT_EQ(dropTarget, nullptr);
}

} // namespace
