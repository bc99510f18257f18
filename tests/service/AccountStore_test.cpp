/*
 * Checks how CDataManager stores the account name, password, token and a saved time zone as REG_SZ
 * values under data.AccountKey(). The tests pair the manager's save and load calls with raw
 * registry reads and writes. That way they see both the stored hex text and what loading returns.
 * The cases cover refused oversize values, characters beyond the ANSI code page and values kept in
 * older forms.
 */
#include "foundation/RegistryUtil.h"
#include "foundation/StringUtil.h"
#include "service/AccountCipher.h"
#include "service/DataManager.h"
#include "tests/service/TestDoubles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

constexpr DWORD kText = REG_SZ;

// Returns the stored form, not the decoded one; false means the value is absent.
bool ReadRaw(const ScratchDataManager& data, const wchar_t* name, std::wstring* out) {
    return ReadRegistryValue(HKEY_CURRENT_USER, data.AccountKey(), name, &kText, out);
}

// Records the StandardName passed to Apply, so a test sees whether a restore reached it.
class FakeTimeZoneApi final : public TimeZoneApi {
public:
    bool SetPrivilege(bool) override { return true; }
    bool Apply(const TIME_ZONE_INFORMATION& zone) override {
        applied = zone.StandardName;
        return true;
    }
    std::wstring applied;
};

} // namespace

TEST(AccountStore, user_password_and_token_round_trip_as_rsa_hex) {
    ScratchDataManager data;
    const std::wstring machineKey = CDataManager::ComputeMachineKey();
    // 44 characters ending in one '=' is the Base64 length of 32 bytes; the next check shows that
    // each call gives the same key.
    EXPECT_EQ(machineKey.size(), 44u);
    EXPECT_EQ(machineKey.back(), L'=');
    EXPECT_EQ(CDataManager::ComputeMachineKey(), machineKey);

    EXPECT_EQ(data.SavedAccount(), L"||");
    data->SaveUserName(L"测试用户 demo");
    data->SavePassword(L"p@ss word");
    data->SaveEncryptedValue(L"tok-123", machineKey);
    EXPECT_EQ(data.SavedAccount(), L"测试用户 demo|p@ss word|tok-123");

    std::wstring raw;
    ASSERT_TRUE(ReadRaw(data, L"user", &raw));
    // 256 hex digits are 128 bytes, one block of a 1024-bit RSA key, whatever the length of the
    // name.
    EXPECT_EQ(raw.size(), 256u);
    EXPECT_EQ(raw.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);

    // Signing out forgets the password and the token; the account name stays for the next start.
    data->SavePassword(L"");
    // An empty password deletes the pwd value rather than storing an empty one; a null token
    // clears the token.
    data->SaveEncryptedValue(nullptr, machineKey);
    EXPECT_EQ(data.SavedAccount(), L"测试用户 demo||");
    EXPECT_FALSE(ReadRaw(data, L"pwd", &raw));
    data->SaveUserName(nullptr);
    EXPECT_FALSE(ReadRaw(data, L"user", &raw));
}

// 127 characters load and 128 do not: the kSavedValueChars buffer keeps one slot for the
// terminating null.
TEST(AccountStore, a_saved_value_longer_than_the_buffer_is_refused_not_copied_past_it) {
    ScratchDataManager data;
    const struct {
        size_t length;
        bool fits;
    } cases[] = {{127, true}, {128, false}, {500, false}};
    for (const auto& c : cases) {
        data->SaveUserName(std::wstring(c.length, L'u').c_str());
        wchar_t area[CDataManager::kSavedValueChars + 32];
        // The 32 guard slots past kSavedValueChars must still hold '#' afterwards, which catches
        // any write beyond the size passed in.
        std::fill(std::begin(area), std::end(area), L'#');
        EXPECT_EQ(data->LoadUserName(area, CDataManager::kSavedValueChars), c.fits) << c.length;
        // A refused load leaves an empty string, not a partial copy.
        EXPECT_EQ(std::wstring(area, wcsnlen(area, CDataManager::kSavedValueChars)),
                  c.fits ? std::wstring(c.length, L'u') : std::wstring())
            << c.length;
        for (size_t i = CDataManager::kSavedValueChars; i < std::size(area); ++i)
            ASSERT_EQ(area[i], L'#') << c.length;
    }
    wchar_t none[1] = {L'#'};
    EXPECT_FALSE(data->LoadPassword(nullptr, 16));
    EXPECT_FALSE(data->LoadPassword(none, 0));
    EXPECT_EQ(none[0], L'#');
}

TEST(AccountStore, every_character_survives_and_values_saved_in_the_ansi_code_page_still_read) {
    ScratchDataManager data;
    // Outside the Chinese code page the client runs with: a Thai letter, characters beyond the BMP.
    for (const wchar_t* text : {L"pw\u0E01", L"\U0001D4B3\U0001F600用户", L"\U0001F600pa%ss\U0001F600", L"demo"}) {
        data->SaveUserName(text);
        wchar_t out[CDataManager::kSavedValueChars];
        ASSERT_TRUE(data->LoadUserName(out, CDataManager::kSavedValueChars));
        EXPECT_EQ(std::wstring(out), text) << WideToUtf8(text);
    }

    // Values saved before: the ANSI text encrypted, and plain text as some were kept.
    const struct {
        std::wstring raw;
        const wchar_t* read;
    } before[] = {
        {AnsiToWide(RsaEncryptHex(WideToAnsi(L"测试用户 demo"))), L"测试用户 demo"},
        {L"plain-pw", L"plain-pw"},
    };
    for (const auto& b : before) {
        // The size counts the terminating null: "plain-pw" is (8 + 1) * 2 = 18 bytes.
        ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, data.AccountKey(), L"pwd", &kText, b.raw.c_str(),
                                       static_cast<DWORD>((b.raw.size() + 1) * sizeof(wchar_t))));
        wchar_t out[CDataManager::kSavedValueChars];
        ASSERT_TRUE(data->LoadPassword(out, CDataManager::kSavedValueChars));
        EXPECT_EQ(std::wstring(out), b.read);
    }
}

TEST(AccountStore, saved_time_zone_is_restored_once) {
    ScratchDataManager data;
    FakeTimeZoneApi api;
    EXPECT_TRUE(data->RestoreTimeZone(api));
    EXPECT_EQ(api.applied, L"");

    const std::wstring zone = L"China Standard Time";
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, data.AccountKey(), L"SystemDefaultTimeZone", &kText, zone.c_str(),
                                   static_cast<DWORD>((zone.size() + 1) * sizeof(wchar_t))));
    EXPECT_TRUE(data->RestoreTimeZone(api));
    EXPECT_FALSE(api.applied.empty());
    std::wstring left;
    // Restoring deletes the saved value, so it is applied at most once.
    EXPECT_FALSE(ReadRaw(data, L"SystemDefaultTimeZone", &left));

    const std::wstring unknown = L"No Such Zone";
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, data.AccountKey(), L"SystemDefaultTimeZone", &kText,
                                   unknown.c_str(), static_cast<DWORD>((unknown.size() + 1) * sizeof(wchar_t))));
    // An unknown name fails, yet its value is deleted all the same.
    EXPECT_FALSE(data->RestoreTimeZone(api));
    EXPECT_FALSE(ReadRaw(data, L"SystemDefaultTimeZone", &left));
}
