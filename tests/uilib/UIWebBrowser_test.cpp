/*
 * Tests CWebBrowserUI against a fake browser control class. The fixture creates the control over
 * that class, and the probe records what the control does to the fake browser: navigations, the
 * silent flag, the event sink given at Advise, the document UI handler, forwarded keys and live
 * references. Events are fired by calling Invoke on that sink with hand-built DISPPARAMS, and a
 * recording handler answers through the by-reference arguments. Each test can therefore check both
 * what the handler saw and what came back to the caller. The other tests query the control's
 * document host, service provider, command target and key handling directly.
 */
#include "uilib/controls/UIWebBrowser.h"

#include "tests/uilib/ControlFixture.h"
#include "tests/uilib/FakeOleControl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SkinUI::CWebBrowserEventHandler;
using SkinUI::CWebBrowserUI;
using namespace SkinUITest;

// Passed to QueryService as both the service id and the interface id; the test expects an
// IDownloadManager back.
const IID kDownloadManagerIid = {0x988934A4, 0x064B, 0x11D3, {0xBB, 0x80, 0x00, 0x10, 0x4B, 0x35, 0xE7, 0xF9}};
// The command group in which Exec answers the script-error command; the test expects other groups
// to be refused as unknown.
const GUID kDocHostCommandHandler = {0xF38BC242, 0xB950, 0x11D1, {0x89, 0x18, 0x00, 0xC0, 0x4F, 0xC2, 0xC8, 0x36}};

// Returns an empty string for a null pointer, a variant that is not a string or a null BSTR, so a
// recorded line never reads a missing URL.
std::wstring Text(const VARIANT* value) {
    return value != nullptr && value->vt == VT_BSTR && value->bstrVal != nullptr ? value->bstrVal : L"";
}

// Records the events it is offered and answers through the by-reference arguments as an application would.
class RecordingHandler : public CWebBrowserEventHandler {
public:
    // Because cancel is a reference to the caller's pointer, writing through it changes the flag
    // the events test holds locally.
    void BeforeNavigate2(IDispatch* browser, VARIANT*& url, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&,
                         VARIANT_BOOL*& cancel) override {
        seen.push_back(L"BeforeNavigate2 " + Text(url));
        lastBrowser = browser;
        *cancel = VARIANT_TRUE;
    }
    void NavigateComplete2(IDispatch*, VARIANT*& url) override { seen.push_back(L"NavigateComplete2 " + Text(url)); }
    void DocumentComplete(IDispatch*, VARIANT*& url) override { seen.push_back(L"DocumentComplete " + Text(url)); }
    void NewWindow3(IDispatch** newBrowser, VARIANT_BOOL*& cancel, DWORD flags, BSTR, BSTR url) override {
        seen.push_back(L"NewWindow3 " + std::wstring(url) + L" " + std::to_wstring(flags));
        *newBrowser = nullptr;
        *cancel = VARIANT_TRUE;
    }
    // E_ABORT lets the test tell the handler's answer apart from the S_OK the control gives once
    // no handler is set.
    HRESULT Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) override {
        seen.push_back(L"Download");
        return E_ABORT;
    }

    std::vector<std::wstring> seen;
    IDispatch* lastBrowser = nullptr;
};

// Arguments of one event in the order the browser passes them: the last declared first.
class EventArguments {
public:
    // IDispatch::Invoke expects rgvarg with the last argument first, so each Add goes to the
    // front: adding a, b, c stores c, b, a.
    EventArguments& Add(const VARIANT& value) {
        m_values.insert(m_values.begin(), value);
        return *this;
    }
    // The result points into m_values, so call it after the last Add; a later Add can reallocate
    // the vector.
    DISPPARAMS* Parameters() {
        m_parameters = {m_values.data(), nullptr, static_cast<UINT>(m_values.size()), 0};
        return &m_parameters;
    }

private:
    std::vector<VARIANT> m_values;
    DISPPARAMS m_parameters = {};
};

// Builds a by-reference variant. The storage it points to must live until Invoke returns, because
// the handler writes through it.
VARIANT Of(VARTYPE type, void* reference) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = type;
    value.byref = reference;
    return value;
}

VARIANT Dispatch(IDispatch* dispatch) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = dispatch;
    return value;
}

// The variant only borrows the BSTR. Ownership stays with the caller's UniqueBstr, so the variant
// must not be passed to VariantClear, which would free the string.
VARIANT Bstr(BSTR text) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text;
    return value;
}

class WebBrowser : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the control leaves the window tree while the fake
    // class, the probe and the COM apartment still exist.
    ~WebBrowser() override {
        if (browser != nullptr)
            (void)tree.root->Remove(browser, false);
        PumpPending();
    }

    // Places a browser over the fake browser class; the first rectangle creates it.
    void Place(const wchar_t* homePage = L"", const wchar_t* autoNavigate = L"false") {
        browser = new CWebBrowserUI;
        browser->SetAttribute(L"homepage", homePage);
        browser->SetAttribute(L"autonavi", autoNavigate);
        // The class id is set before placing, because placing is what creates the browser.
        ASSERT_TRUE(browser->SetClsid(kFakeControlClsid));
        tree.Place(browser, RECT{0, 0, 200, 100});
        ASSERT_NE(browser->GetWebBrowser2(), nullptr);
    }

    // The browser's event sink, reached as the browser reaches it: through what it was given at Advise.
    ComPtr<IDispatch> Sink() {
        ComPtr<IDispatch> sink;
        // Stays empty when the probe holds no sink, for example after ReleaseControl has undone
        // the connection.
        if (probe.eventSink != nullptr)
            (void)probe.eventSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(sink.put()));
        return sink;
    }

    HRESULT Fire(DISPID id, EventArguments& arguments, REFIID iid = IID_NULL) {
        ComPtr<IDispatch> sink = Sink();
        // With no sink there is nobody to call, and the E_FAIL shows up as a wrong result in the
        // calling test.
        if (!sink)
            return E_FAIL;
        // Passes no result, exception or argument-error pointers; the default riid is IID_NULL,
        // which Invoke requires.
        return sink->Invoke(id, iid, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, arguments.Parameters(), nullptr, nullptr,
                            nullptr);
    }

    // Members are built in this order and destroyed in reverse, so the COM apartment outlives the
    // probe, the fake class and the window tree that hosts the control.
    ComApartment com;
    OleControlProbe probe;
    FakeControlClass browserClass{kFakeControlClsid, probe, true};
    WindowTree tree{300, 200};
    CWebBrowserUI* browser = nullptr;
};

TEST_F(WebBrowser, creation_navigates_home_only_when_asked_and_release_disconnects_everything) {
    const struct {
        const wchar_t* homePage;
        const wchar_t* autoNavigate;
        std::vector<std::wstring> navigations;
    } rows[] = {
        {L"http://127.0.0.1:9/home", L"true", {L"http://127.0.0.1:9/home"}},
        {L"", L"true", {}},
        {L"http://127.0.0.1:9/home", L"false", {}},
    };
    // Only a non-empty home page with autonavi true navigates at creation; an empty page or
    // autonavi false navigates nowhere.
    for (const auto& row : rows) {
        probe.navigations.clear();
        probe.silent.clear();
        Place(row.homePage, row.autoNavigate);
        EXPECT_EQ(probe.navigations, row.navigations) << row.homePage << " " << row.autoNavigate;
        // Silent mode is set once, to false, on every creation.
        EXPECT_EQ(probe.silent, std::vector<VARIANT_BOOL>{VARIANT_FALSE}) << "the browser keeps its own dialogs";
        ASSERT_NE(probe.eventSink, nullptr);
        EXPECT_TRUE(Sink()) << "the event sink answers as IDispatch";

        browser->Navigate(L"http://127.0.0.1:9/next");
        // An empty URL is not passed on, so the last navigation stays the previous one.
        browser->Navigate(L"");
        EXPECT_EQ(probe.navigations.back(), L"http://127.0.0.1:9/next");

        // Releasing lets go of the browser at once, not only when the control itself goes.
        browser->ReleaseControl();
        EXPECT_EQ(probe.eventSink, nullptr) << "the event connection is undone";
        EXPECT_EQ(browser->GetWebBrowser2(), nullptr);
        EXPECT_EQ(probe.alive, 0);
        EXPECT_EQ(probe.references, 0) << "the browser and every interface of it were let go";
        ASSERT_TRUE(tree.root->Remove(browser, false));
        // Cleared after removal so the fixture destructor does not remove the control a second
        // time.
        browser = nullptr;
        PumpPending();
    }
}

TEST_F(WebBrowser, events_reach_the_handler_by_dispid_with_writable_arguments) {
    Place();
    RecordingHandler handler;
    browser->SetWebBrowserEventHandler(&handler);
    IDispatch* top = browser->GetWebBrowser2();
    UniqueBstr url(::SysAllocString(L"http://127.0.0.1:9/page"));
    VARIANT urlValue = Bstr(url.get());
    VARIANT empty;
    ::VariantInit(&empty);
    VARIANT_BOOL cancel = VARIANT_FALSE;

    EventArguments before;
    // Given in declared order (browser, URL, four unused variants, cancel); Add stores them
    // reversed.
    before.Add(Dispatch(top)).Add(Of(VT_VARIANT | VT_BYREF, &urlValue));
    for (int i = 0; i < 4; ++i)
        before.Add(Of(VT_VARIANT | VT_BYREF, &empty));
    before.Add(Of(VT_BOOL | VT_BYREF, &cancel));
    // The handler's recorded line shows that this id reaches BeforeNavigate2.
    EXPECT_EQ(Fire(250, before), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE) << "the handler's cancel reached the browser";
    EXPECT_EQ(handler.lastBrowser, top);

    EventArguments complete;
    complete.Add(Dispatch(top)).Add(Of(VT_VARIANT | VT_BYREF, &urlValue));
    EXPECT_EQ(Fire(252, complete), S_OK);
    // After the 252 event the probe holds the control as the document's UI handler.
    EXPECT_EQ(probe.documentHandler, static_cast<IDocHostUIHandler*>(browser))
        << "the loaded document takes the control as its UI handler";
    EXPECT_EQ(Fire(259, complete), S_OK);
    // A frame's document completes too; only the top-level one is passed on.
    ComPtr<IDispatch> frame;
    ASSERT_EQ(browser->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(frame.put())), S_OK);
    EventArguments frameComplete;
    // The control's own IDispatch is given as the browser argument. It is not the top browser, so
    // the handler is not called and seen keeps a single DocumentComplete line.
    frameComplete.Add(Dispatch(frame.get())).Add(Of(VT_VARIANT | VT_BYREF, &urlValue));
    EXPECT_EQ(Fire(259, frameComplete), S_OK);

    // newBrowser starts non-null, so the null the handler writes back through the by-reference
    // dispatch can be seen.
    IDispatch* newBrowser = top;
    VARIANT_BOOL newCancel = VARIANT_FALSE;
    UniqueBstr context(::SysAllocString(L"http://127.0.0.1:9/page"));
    UniqueBstr popup(::SysAllocString(L"http://127.0.0.1:9/popup"));
    VARIANT flags;
    ::VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = 6;
    EventArguments newWindow;
    newWindow.Add(Of(VT_DISPATCH | VT_BYREF, &newBrowser))
        .Add(Of(VT_BOOL | VT_BYREF, &newCancel))
        .Add(flags)
        .Add(Bstr(context.get()))
        .Add(Bstr(popup.get()));
    EXPECT_EQ(Fire(273, newWindow), S_OK);
    EXPECT_EQ(newCancel, VARIANT_TRUE);
    EXPECT_EQ(newBrowser, nullptr);

    EXPECT_EQ(handler.seen, (std::vector<std::wstring>{L"BeforeNavigate2 http://127.0.0.1:9/page",
                                                       L"NavigateComplete2 http://127.0.0.1:9/page",
                                                       L"DocumentComplete http://127.0.0.1:9/page",
                                                       L"NewWindow3 http://127.0.0.1:9/popup 6"}));

    // Status text is taken without a word, unknown members are refused, and so are calls that are not events.
    EventArguments none;
    // Id 102 is accepted without reaching the handler, and 104 is unknown to the sink.
    EXPECT_EQ(Fire(102, none), S_OK);
    EXPECT_EQ(Fire(104, none), DISP_E_MEMBERNOTFOUND);
    // Any riid other than IID_NULL is refused before anything is dispatched.
    EXPECT_EQ(Fire(250, before, IID_IDispatch), E_INVALIDARG);
    // An event whose arguments are not the event's reaches nobody rather than being read out of bounds.
    EXPECT_EQ(Fire(250, complete), DISP_E_BADPARAMCOUNT);
    // Still 4, because none of the refused calls reached the handler.
    EXPECT_EQ(handler.seen.size(), 4u);
    // The handler is a local that is about to be destroyed; clearing it keeps the control from
    // holding a pointer to a dead object.
    browser->SetWebBrowserEventHandler(nullptr);
}

TEST_F(WebBrowser, document_host_answers_with_and_without_a_handler) {
    Place();
    ComPtr<IDocHostUIHandler> host;
    ASSERT_EQ(browser->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(host.put())), S_OK);
    POINT point = {1, 1};
    EXPECT_EQ(host->ShowContextMenu(CONTEXT_MENU_DEFAULT, &point, nullptr, nullptr), S_FALSE)
        << "without a handler the browser shows its own menu";
    // Set to a non-null value to show that TranslateUrl clears it even while refusing.
    LPWSTR translated = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(host->TranslateUrl(0, nullptr, &translated), E_NOTIMPL);
    EXPECT_EQ(translated, nullptr);
    EXPECT_EQ(host->GetDropTarget(nullptr, nullptr), S_FALSE);

    RecordingHandler handler;
    browser->SetWebBrowserEventHandler(&handler);
    EXPECT_EQ(host->ShowContextMenu(CONTEXT_MENU_DEFAULT, &point, nullptr, nullptr), S_OK)
        << "a handler that keeps the default suppresses the menu";
    // With a handler set, the drop target answer changes from S_FALSE to E_NOTIMPL.
    EXPECT_EQ(host->GetDropTarget(nullptr, nullptr), E_NOTIMPL);
    ComPtr<IDispatch> external;
    ASSERT_EQ(host->GetExternal(external.put()), S_OK);
    // The external object handed to the document is the control's own IDispatch.
    EXPECT_EQ(external.get(), static_cast<IDispatch*>(browser));

    // The download manager is the one service offered, and its downloads go to the handler.
    ComPtr<IServiceProvider> services;
    ASSERT_EQ(browser->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.put())), S_OK);
    // Set to a non-null value to show that a refused service query clears it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(services->QueryService(IID_IDispatch, IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    ComPtr<IDownloadManager> downloads;
    ASSERT_EQ(
        services->QueryService(kDownloadManagerIid, kDownloadManagerIid, reinterpret_cast<void**>(downloads.put())),
        S_OK);
    EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), E_ABORT);
    EXPECT_EQ(handler.seen, std::vector<std::wstring>{L"Download"});
    ComPtr<IUnknown> identity;
    ASSERT_EQ(downloads->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.put())), S_OK);
    // Under COM identity rules, the same IUnknown means the download manager belongs to the
    // control object itself.
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(static_cast<IDocHostUIHandler*>(browser)));
    browser->SetWebBrowserEventHandler(nullptr);
    // Without a handler, Download answers S_OK.
    EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), S_OK);
}

TEST_F(WebBrowser, script_errors_keep_scripts_running_without_a_dialog) {
    Place();
    ComPtr<IOleCommandTarget> target;
    ASSERT_EQ(browser->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(target.put())), S_OK);
    VARIANT out;
    ::VariantInit(&out);
    // With no command group, or a group other than the document host's, Exec refuses the call as
    // an unknown group.
    EXPECT_EQ(target->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(target->Exec(&IID_IDispatch, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), OLECMDERR_E_UNKNOWNGROUP);
    // Within that group only the script-error command is handled; the other commands leave out
    // untouched at VT_EMPTY.
    EXPECT_EQ(target->Exec(&kDocHostCommandHandler, OLECMDID_PRINT, 0, nullptr, &out), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(out.vt, VT_EMPTY);
    (void)target->Exec(&kDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out);
    EXPECT_EQ(out.vt, VT_BOOL);
    // VARIANT_TRUE is the answer the test name calls keeping scripts running.
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    EXPECT_EQ(target->QueryStatus(nullptr, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
}

TEST_F(WebBrowser, keys_go_to_the_browser_only_from_its_window) {
    CWebBrowserUI empty;
    MSG key = {nullptr, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // A control that never created a browser has nothing to forward the key to.
    EXPECT_EQ(empty.HandleAccelerator(&key), E_NOTIMPL) << "no browser yet";

    // Not windowless, so the fake control has a window of its own, which GetHostedWindow returns.
    probe.windowless = false;
    Place();
    const HWND browserWindow = browser->GetHostedWindow();
    ASSERT_NE(browserWindow, nullptr);
    MSG click = {browserWindow, WM_LBUTTONDOWN, 0, 0, 0, {0, 0}};
    // A mouse message is not a key, so it is not forwarded even when it is sent to the browser's
    // window.
    EXPECT_EQ(browser->HandleAccelerator(&click), S_FALSE);

    // The window is shown so that the focus can be moved into it in the next steps.
    tree.window.ShowWindow(true, true);
    ::SetFocus(tree.window.GetWindowHandle());
    EXPECT_EQ(browser->HandleAccelerator(&key), S_FALSE) << "the focus is outside the browser's window";
    EXPECT_TRUE(probe.accelerators.empty());
    ::SetFocus(browserWindow);
    ASSERT_EQ(::GetFocus(), browserWindow);
    // The key is forwarded only while the focus is in the browser's window, and the probe records
    // it once.
    EXPECT_EQ(browser->HandleAccelerator(&key), S_OK);
    EXPECT_EQ(probe.accelerators, std::vector<UINT>{WM_KEYDOWN});
    EXPECT_TRUE(tree.manager.TranslateAccelerators(&key)) << "the control is one of the window's handlers";
    tree.window.ShowWindow(false);
}

} // namespace
