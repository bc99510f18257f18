#pragma once
// Windows Firewall authorised applications: asking whether a program may accept connections, and adding it.

#include <memory>
#include <string>

// The current firewall profile's authorised-applications collection, behind a seam: Wine creates the
// firewall objects but stores nothing, so the logic above is tested with fakes.
class FirewallAppList {
public:
    virtual ~FirewallAppList() = default;
    // False when imagePath is not listed; otherwise *enabled tells whether its entry is enabled.
    [[nodiscard]] virtual bool Find(const std::wstring& imagePath, bool* enabled) = 0;
    // Enables the listed entry of imagePath.
    [[nodiscard]] virtual bool Enable(const std::wstring& imagePath) = 0;
    // Adds an enabled entry with the object's default scope; false when the entry cannot be made or added.
    [[nodiscard]] virtual bool Add(const std::wstring& imagePath, const std::wstring& name) = 0;
};

// The collection of the firewall manager (COM, the calling thread must be initialised); null when any step
// fails.
std::unique_ptr<FirewallAppList> OpenSystemFirewallAppList();

class FirewallAuthorizedApps {
public:
    // Initialises COM on this thread and opens the current profile's collection.
    FirewallAuthorizedApps();
    // Works on the given collection (null: none), without COM (tests).
    explicit FirewallAuthorizedApps(std::unique_ptr<FirewallAppList> apps);
    ~FirewallAuthorizedApps();
    FirewallAuthorizedApps(const FirewallAuthorizedApps&) = delete;
    FirewallAuthorizedApps& operator=(const FirewallAuthorizedApps&) = delete;

    // True when imagePath is listed and enabled; a listed but disabled entry is enabled on the spot and then
    // counts when that succeeds.
    bool IsAuthorized(const std::wstring& imagePath);

    // Adds imagePath under name (empty: the path's file name, or "Unknown Name"); true only when the firewall
    // took it.
    [[nodiscard]] bool Add(const std::wstring& imagePath, const std::wstring& name);

private:
    std::unique_ptr<FirewallAppList> apps_;
    bool comInitialized_ = false;
};
