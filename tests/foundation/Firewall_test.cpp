/*
 * Tests FirewallAuthorizedApps through FakeAppList, whose State belongs to the test, so the test
 * can read and change it after handing the list over. IsAuthorized finds an entry and enables a
 * disabled one. Add chooses the stored name. A null list makes every call fail. The last test runs
 * against the system's firewall objects.
 */
#include "foundation/Firewall.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <vector>

namespace {

// An authorised-applications collection in memory; Add can be made to fail.
class FakeAppList : public FirewallAppList {
public:
    // enabled maps each image path to its enabled flag. added logs every Add call, refused ones
    // included. The two refuse flags make Enable or Add return false.
    struct State {
        std::map<std::wstring, bool> enabled;
        std::vector<std::pair<std::wstring, std::wstring>> added;
        bool refuseAdd = false;
        bool refuseEnable = false;
    };
    explicit FakeAppList(State* state) : state_(state) {}

    bool Find(const std::wstring& imagePath, bool* enabled) override {
        const auto found = state_->enabled.find(imagePath);
        if (found == state_->enabled.end())
            return false;
        *enabled = found->second;
        return true;
    }
    bool Enable(const std::wstring& imagePath) override {
        if (state_->refuseEnable)
            return false;
        state_->enabled[imagePath] = true;
        return true;
    }
    bool Add(const std::wstring& imagePath, const std::wstring& name) override {
        // The call is recorded before refuseAdd is checked, so the test also sees refused adds.
        state_->added.emplace_back(imagePath, name);
        if (state_->refuseAdd)
            return false;
        state_->enabled[imagePath] = true;
        return true;
    }

private:
    State* state_;
};

} // namespace

TEST(Firewall, is_authorized_enables_a_disabled_entry) {
    FakeAppList::State state;
    state.enabled[L"C:\\Velkaro\\Velkaro.exe"] = true;
    state.enabled[L"C:\\Velkaro\\Torv.exe"] = false;
    FirewallAuthorizedApps apps(std::make_unique<FakeAppList>(&state));
    EXPECT_TRUE(apps.IsAuthorized(L"C:\\Velkaro\\Velkaro.exe"));
    EXPECT_FALSE(apps.IsAuthorized(L"C:\\Velkaro\\Other.exe"));
    // A disabled entry counts as authorized once Enable succeeds, and it stays enabled afterwards.
    EXPECT_TRUE(apps.IsAuthorized(L"C:\\Velkaro\\Torv.exe"));
    EXPECT_TRUE(state.enabled[L"C:\\Velkaro\\Torv.exe"]);

    state.enabled[L"C:\\Velkaro\\Torv.exe"] = false;
    state.refuseEnable = true;
    // The entry is disabled again and Enable refuses, so the result is false.
    EXPECT_FALSE(apps.IsAuthorized(L"C:\\Velkaro\\Torv.exe"));
}

TEST(Firewall, add_names_the_entry_and_reports_failure) {
    FakeAppList::State state;
    FirewallAuthorizedApps apps(std::make_unique<FakeAppList>(&state));
    // An empty name falls back to the file name after the last slash or backslash. A path ending
    // in a separator, or having none, stores "Unknown Name".
    const struct {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* stored;
    } cases[] = {
        {L"C:\\Velkaro\\Velkaro.exe", L"Korvessa", L"Korvessa"},
        {L"C:\\Velkaro\\Torv.exe", L"", L"Torv.exe"},
        {L"C:/Velkaro/Torv2.exe", L"", L"Torv2.exe"},
        {L"C:\\Velkaro\\", L"", L"Unknown Name"},
        {L"Torv3.exe", L"", L"Unknown Name"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(apps.Add(c.path, c.name)) << c.path;
        ASSERT_FALSE(state.added.empty());
        EXPECT_EQ(state.added.back().first, c.path);
        EXPECT_EQ(state.added.back().second, c.stored) << c.path;
    }
    const size_t calls = state.added.size();
    // An empty path fails before Add reaches the list; the call count stays the same.
    EXPECT_FALSE(apps.Add(L"", L"empty"));
    EXPECT_EQ(state.added.size(), calls);

    state.refuseAdd = true;
    EXPECT_FALSE(apps.Add(L"C:\\Velkaro\\Refused.exe", L"Refused")) << "a refused add is a failure";

    // Without a list, both calls fail instead of reaching any firewall object.
    FirewallAuthorizedApps none(nullptr);
    EXPECT_FALSE(none.IsAuthorized(L"C:\\Velkaro\\Velkaro.exe"));
    EXPECT_FALSE(none.Add(L"C:\\Velkaro\\Velkaro.exe", L"Korvessa"));
}

TEST(Firewall, firewall_com_smoke) {
    // WINE: the firewall objects are created, Item hands back an enabled entry for any path, and Add answers S_OK
    // while storing nothing.
    FirewallAuthorizedApps apps;
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    EXPECT_TRUE(apps.IsAuthorized(program));
    EXPECT_TRUE(apps.IsAuthorized(L"C:\\velkaro-never-added.exe"));
    EXPECT_TRUE(apps.Add(program, L"Velkaro test"));
}
