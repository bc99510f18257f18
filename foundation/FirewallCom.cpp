#include "foundation/Firewall.h"

#include "foundation/ComPtr.h"

#include <windows.h>

#include <netfw.h>
#include <objbase.h>
#include <oleauto.h>

namespace {

const CLSID kFirewallManagerClass = {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kFirewallManagerInterface = {0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};
const CLSID kAuthorizedAppClass = {0xEC9846B3, 0x2762, 0x4A6B, {0xA2, 0x14, 0x6A, 0xCB, 0x60, 0x34, 0x62, 0xD2}};
const IID kAuthorizedAppInterface = {0xB5E64FFA, 0xC2C5, 0x444E, {0xA3, 0x01, 0xFB, 0x5E, 0x00, 0x01, 0x80, 0x50}};

class ComFirewallAppList final : public FirewallAppList {
public:
    explicit ComFirewallAppList(ComPtr<INetFwAuthorizedApplications> apps) : apps_(std::move(apps)) {}

    bool Find(const std::wstring& imagePath, bool* enabled) override {
        ComPtr<INetFwAuthorizedApplication> app;
        if (!Item(imagePath, &app))
            return false;
        VARIANT_BOOL value = VARIANT_FALSE;
        if (FAILED(app.get()->get_Enabled(&value)))
            return false;
        *enabled = value != VARIANT_FALSE;
        return true;
    }

    bool Enable(const std::wstring& imagePath) override {
        ComPtr<INetFwAuthorizedApplication> app;
        return Item(imagePath, &app) && SUCCEEDED(app.get()->put_Enabled(VARIANT_TRUE));
    }

    bool Add(const std::wstring& imagePath, const std::wstring& name) override {
        ComPtr<INetFwAuthorizedApplication> app;
        if (FAILED(::CoCreateInstance(kAuthorizedAppClass, nullptr, CLSCTX_INPROC_SERVER, kAuthorizedAppInterface,
                                      reinterpret_cast<void**>(app.put()))) ||
            !app)
            return false;
        UniqueBstr nameText(::SysAllocString(name.c_str()));
        UniqueBstr pathText(::SysAllocString(imagePath.c_str()));
        if (!nameText || !pathText || FAILED(app.get()->put_Name(nameText.get())) ||
            FAILED(app.get()->put_ProcessImageFileName(pathText.get())))
            return false;
        return SUCCEEDED(apps_.get()->Add(app.get()));
    }

private:
    bool Item(const std::wstring& imagePath, ComPtr<INetFwAuthorizedApplication>* app) {
        UniqueBstr pathText(::SysAllocString(imagePath.c_str()));
        return pathText && SUCCEEDED(apps_.get()->Item(pathText.get(), app->put())) && *app;
    }

    ComPtr<INetFwAuthorizedApplications> apps_;
};

} // namespace

std::unique_ptr<FirewallAppList> OpenSystemFirewallAppList() {
    ComPtr<INetFwMgr> manager;
    if (FAILED(::CoCreateInstance(kFirewallManagerClass, nullptr, CLSCTX_INPROC_SERVER, kFirewallManagerInterface,
                                  reinterpret_cast<void**>(manager.put()))) ||
        !manager)
        return nullptr;
    ComPtr<INetFwPolicy> policy;
    if (FAILED(manager.get()->get_LocalPolicy(policy.put())) || !policy)
        return nullptr;
    ComPtr<INetFwProfile> profile;
    if (FAILED(policy.get()->get_CurrentProfile(profile.put())) || !profile)
        return nullptr;
    ComPtr<INetFwAuthorizedApplications> apps;
    if (FAILED(profile.get()->get_AuthorizedApplications(apps.put())) || !apps)
        return nullptr;
    return std::make_unique<ComFirewallAppList>(std::move(apps));
}
