#include "uilib/controls/UIActiveX.h"

#include "tests/uilib/ControlFixture.h"
#include "tests/uilib/FakeOleControl.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using SkinUI::CActiveXUI;
using namespace SkinUITest;

bool operator==(const RECT& a, const RECT& b) {
    return ::EqualRect(&a, &b) != FALSE;
}

bool Contains(const std::vector<UINT>& messages, UINT message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// A fake control class, a window, and a host of the fake control placed in it.
class ActiveXHost : public ::testing::Test {
protected:
    // Adds a host of the fake control at rect; the first rectangle creates the control.
    CActiveXUI* PlaceHost(const RECT& rect) {
        auto* host = new CActiveXUI;
        EXPECT_TRUE(host->SetClsid(kFakeControlClsid));
        tree.Place(host, rect);
        return host;
    }

    // Removes the host from the tree, which deletes it.
    void DeleteHost(CActiveXUI* host) {
        ASSERT_TRUE(tree.root->Remove(host, false));
        PumpPending();
    }

    // A reference of the test's own to the site the control holds.
    ComPtr<IOleClientSite> HoldSite() {
        ComPtr<IOleClientSite> site;
        if (probe.clientSite != nullptr) {
            probe.clientSite->AddRef();
            site.reset(probe.clientSite);
        }
        return site;
    }

    ComApartment com;
    OleControlProbe probe;
    FakeControlClass controlClass{kFakeControlClsid, probe};
    WindowTree tree{300, 200};
};

SIZEL HiMetric(int width, int height) {
    WindowDc screen(nullptr);
    return SIZEL{::MulDiv(2540, width, ::GetDeviceCaps(screen.get(), LOGPIXELSX)),
                 ::MulDiv(2540, height, ::GetDeviceCaps(screen.get(), LOGPIXELSY))};
}

TEST_F(ActiveXHost, windowless_control_is_created_at_first_rect_sized_painted_fed_messages_and_released) {
    auto* host = new CActiveXUI;
    ASSERT_TRUE(host->SetClsid(kFakeControlClsid));
    EXPECT_EQ(probe.created, 0) << "creation waits for the first rectangle";
    tree.Place(host, RECT{10, 20, 110, 80});

    ASSERT_EQ(probe.created, 1);
    EXPECT_EQ(probe.activation, S_OK);
    EXPECT_TRUE(probe.inPlaceActive);
    EXPECT_EQ(probe.runningLocks, 1);
    const HWND window = tree.window.GetWindowHandle();
    EXPECT_EQ(host->GetHostedWindow(), window);
    EXPECT_EQ(probe.frameWindow, window);
    EXPECT_TRUE(probe.objectRect == (RECT{10, 20, 110, 80}));
    const SIZEL extent = HiMetric(100, 60);
    EXPECT_EQ(probe.extent.cx, extent.cx);
    EXPECT_EQ(probe.extent.cy, extent.cy);
    EXPECT_EQ(SendersOf(tree.listener, L"showactivex"), std::vector<SkinUI::CControlUI*>{host});

    PixelSurface surface(300, 200);
    ASSERT_TRUE(host->Paint(surface.dc(), surface.bounds(), nullptr));
    EXPECT_EQ(Rgb(surface.At(50, 50)), 0x00FF0000u);
    EXPECT_EQ(Rgb(surface.At(5, 5)), 0x00FFFFFFu);

    // Keys go to the control only while it has the focus, which a click on it gives.
    tree.Send(WM_KEYDOWN, 'A', 0);
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(200, 150));
    EXPECT_TRUE(probe.messages.empty()) << "neither a key without focus nor a click beside the control reaches it";
    // WM_SETCURSOR carries no point: the control is asked where the cursor is.
    const auto setCursorAt = [this, window](int x, int y) {
        POINT point = {x, y};
        ::ClientToScreen(window, &point);
        ::SetCursorPos(point.x, point.y);
        tree.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    setCursorAt(200, 150);
    EXPECT_FALSE(Contains(probe.messages, WM_SETCURSOR));
    setCursorAt(50, 50);
    EXPECT_TRUE(Contains(probe.messages, WM_SETCURSOR));
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(50, 50));
    EXPECT_TRUE(Contains(probe.messages, WM_LBUTTONDOWN));
    EXPECT_TRUE(host->IsFocused());
    tree.Send(WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(Contains(probe.messages, WM_KEYDOWN));

    host->SetRect(RECT{20, 30, 220, 130});
    EXPECT_TRUE(probe.objectRect == (RECT{20, 30, 220, 130}));
    EXPECT_EQ(probe.extent.cx, HiMetric(200, 100).cx);

    ComPtr<IOleClientSite> site = HoldSite();
    ASSERT_TRUE(site);
    ComPtr<IOleInPlaceSite> inPlaceSite;
    ASSERT_EQ(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlaceSite.put())), S_OK);
    // A frame the control keeps past the host's end must not reach the deleted host.
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT position = {};
    RECT clip = {};
    OLEINPLACEFRAMEINFO info = {};
    ASSERT_EQ(inPlaceSite->GetWindowContext(frame.put(), document.put(), &position, &clip, &info), S_OK);
    HWND frameWindow = nullptr;
    EXPECT_EQ(frame->GetWindow(&frameWindow), S_OK);
    EXPECT_EQ(frameWindow, window);
    DeleteHost(host);
    EXPECT_EQ(probe.clientSite, nullptr) << "the control was told to let go of its site";
    EXPECT_EQ(probe.runningLocks, 0) << "deactivation undoes the running lock of activation";
    // The site outlives its owner only as long as someone holds it, and then answers that it has none.
    HWND siteWindow = nullptr;
    EXPECT_EQ(inPlaceSite->GetWindow(&siteWindow), E_UNEXPECTED);
    EXPECT_EQ(frame->GetWindow(&frameWindow), E_UNEXPECTED);
    frame.reset();
    inPlaceSite.reset();
    EXPECT_EQ(site.release()->Release(), 0u) << "the host kept no reference to its site";
    // The site's view of the control went with it.
    EXPECT_EQ(probe.alive, 0);
    EXPECT_EQ(probe.references, 0);
    // The filter left with the host: the window's messages no longer reach it.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(50, 50));
}

TEST_F(ActiveXHost, windowed_control_gets_a_child_window_that_follows_the_control) {
    probe.windowless = false;
    CActiveXUI* host = PlaceHost(RECT{10, 20, 110, 80});

    ASSERT_TRUE(probe.inPlaceActive);
    const HWND child = host->GetHostedWindow();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetParent(child), tree.window.GetWindowHandle());
    EXPECT_EQ(probe.siteWindow, child);
    EXPECT_TRUE(probe.objectRect == (RECT{0, 0, 100, 60})) << "a windowed control draws at its window's origin";
    EXPECT_TRUE(tree.manager.GetChildWindowRect(child) == (RECT{10, 20, 110, 80}));

    // Layered windows compose the child through WM_PRINT, which the control draws.
    PixelSurface printed(100, 60);
    ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(printed.dc()), PRF_CLIENT);
    EXPECT_EQ(Rgb(printed.At(5, 5)), 0x00FF0000u);

    host->MoveBy(5, 5);
    EXPECT_TRUE(tree.manager.GetChildWindowRect(child) == (RECT{15, 25, 115, 85}));
    host->SetRect(RECT{0, 0, 50, 40});
    EXPECT_TRUE(tree.manager.GetChildWindowRect(child) == (RECT{0, 0, 50, 40}));
    EXPECT_TRUE(probe.objectRect == (RECT{0, 0, 50, 40}));

    const auto shown = [child] { return (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0; };
    host->SetVisible(false);
    EXPECT_FALSE(shown());
    host->SetVisible(true);
    EXPECT_TRUE(shown());
    EXPECT_EQ(::SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0), 0);
    // A windowed control is not fed the managed window's messages.
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(20, 20));
    EXPECT_TRUE(probe.messages.empty());

    // A control that deactivates itself takes its window along; the host forgets the handle.
    ComPtr<IOleInPlaceSite> inPlaceSite;
    ASSERT_EQ(probe.clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(inPlaceSite.put())), S_OK);
    ASSERT_EQ(inPlaceSite->OnInPlaceDeactivate(), S_OK);
    inPlaceSite.reset();
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_EQ(host->GetHostedWindow(), nullptr);
    host->SetVisible(false);

    DeleteHost(host);
    EXPECT_EQ(probe.alive, 0);
    EXPECT_EQ(probe.references, 0);
}

TEST_F(ActiveXHost, windowed_control_in_a_layered_window_has_its_caret_blinked_into_the_composed_picture) {
    tree.manager.SetLayered(true);
    probe.windowless = false;
    CActiveXUI* host = PlaceHost(RECT{10, 20, 110, 80});
    const HWND child = host->GetHostedWindow();
    ASSERT_NE(child, nullptr);
    tree.window.ShowWindow(true, true);
    ::SetFocus(child);
    ASSERT_TRUE(::CreateCaret(child, nullptr, 1, 10));
    ::SetCaretPos(30, 5);

    const auto printed = [child](int x, int y) {
        PixelSurface surface(100, 60);
        ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(surface.dc()), PRF_CLIENT);
        return Rgb(surface.At(x, y));
    };
    EXPECT_EQ(printed(30, 8), 0x00FF0000u) << "the caret starts hidden";
    // Ten ticks of 50 ms make one phase of the blink.
    for (int tick = 0; tick < 10; ++tick)
        ::SendMessageW(child, WM_TIMER, 20, 0);
    // Black, which the renderer draws as 0x000001.
    EXPECT_LE(printed(30, 8), 0x00000001u);
    EXPECT_EQ(printed(31, 8), 0x00FF0000u);
    for (int tick = 0; tick < 10; ++tick)
        ::SendMessageW(child, WM_TIMER, 20, 0);
    EXPECT_EQ(printed(30, 8), 0x00FF0000u);

    ::DestroyCaret();
    tree.window.ShowWindow(false);
    DeleteHost(host);
    EXPECT_EQ(probe.references, 0);
}

TEST_F(ActiveXHost, control_without_the_windowless_interface_runs_windowed_and_gets_no_window_messages) {
    probe.windowlessObject = false;
    CActiveXUI* host = PlaceHost(RECT{10, 20, 110, 80});
    ASSERT_TRUE(probe.inPlaceActive);
    const HWND child = host->GetHostedWindow();
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, tree.window.GetWindowHandle());
    EXPECT_TRUE(probe.objectRect == (RECT{0, 0, 100, 60}));
    tree.Send(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(50, 50));
    EXPECT_TRUE(probe.messages.empty());
    DeleteHost(host);
    EXPECT_EQ(probe.references, 0);
}

TEST_F(ActiveXHost, control_invisible_at_run_time_is_not_activated_and_has_nowhere_to_show) {
    probe.miscStatus = OLEMISC_INVISIBLEATRUNTIME;
    CActiveXUI* host = PlaceHost(RECT{10, 20, 110, 80});
    ASSERT_EQ(probe.created, 1);
    EXPECT_FALSE(probe.inPlaceActive);
    EXPECT_EQ(host->GetHostedWindow(), nullptr);
    // Without a host window there is no DC to draw into (GetDC of no window would be the screen's).
    EXPECT_EQ(probe.clientSite->ShowObject(), E_FAIL);
    EXPECT_EQ(probe.draws, 0);
    DeleteHost(host);
    EXPECT_EQ(probe.references, 0);
}

TEST_F(ActiveXHost, creation_happens_once_per_class_id_by_the_attribute_paths) {
    auto* host = new CActiveXUI;
    tree.Place(host, RECT{0, 0, 50, 50});
    EXPECT_EQ(probe.created, 0) << "a host without a class id tries the null class once";
    host->SetRect(RECT{0, 0, 60, 60});
    EXPECT_EQ(host->GetHostedWindow(), nullptr);

    host->SetAttribute(L"clsid", L"not a class");
    EXPECT_TRUE(host->GetClsid() == GUID_NULL);
    // A module that does not exist falls back to the class registry.
    host->SetAttribute(L"modulename", L"C:\\missing\\control.dll");
    host->SetAttribute(L"delaycreate", L"false");
    host->SetAttribute(L"clsid", L"{6B1D3F2A-4C7E-4A51-9E20-317A8C550D42}");
    EXPECT_EQ(probe.created, 1) << "without delay the class id creates at once";
    host->SetRect(RECT{0, 0, 70, 70});
    EXPECT_EQ(probe.created, 1) << "later rectangles do not create again";

    // A new class id replaces the control: the old one is closed and let go first.
    ASSERT_TRUE(host->SetClsid(kFakeControlClsid));
    EXPECT_EQ(probe.created, 2);
    EXPECT_EQ(probe.alive, 1);
    EXPECT_FALSE(host->SetClsid(GUID_NULL));

    DeleteHost(host);
    EXPECT_EQ(probe.alive, 0);
    EXPECT_EQ(probe.references, 0);
}

TEST_F(ActiveXHost, container_enumerates_its_one_object_once_until_reset) {
    CActiveXUI* host = PlaceHost(RECT{0, 0, 40, 40});
    ComPtr<IOleContainer> container;
    ASSERT_EQ(probe.clientSite->GetContainer(container.put()), S_OK);
    ComPtr<IEnumUnknown> objects;
    ASSERT_EQ(container->EnumObjects(OLECONTF_EMBEDDINGS, objects.put()), S_OK);

    IUnknown* found[3] = {};
    ULONG fetched = 9;
    EXPECT_EQ(objects->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(objects->Next(0, found, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    ASSERT_EQ(objects->Next(3, found, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    ComPtr<IUnknown> first(found[0]);
    ComPtr<IOleObject> control;
    ASSERT_EQ(host->GetControl(IID_IOleObject, reinterpret_cast<void**>(control.put())), S_OK);
    EXPECT_EQ(first.get(), static_cast<IUnknown*>(control.get()));
    EXPECT_EQ(objects->Next(3, found, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    ASSERT_EQ(objects->Reset(), S_OK);
    ASSERT_EQ(objects->Next(1, found, nullptr), S_OK);
    found[0]->Release();

    first.reset();
    control.reset();
    objects.reset();
    container.reset();
    DeleteHost(host);
    EXPECT_EQ(probe.references, 0);
}

} // namespace
