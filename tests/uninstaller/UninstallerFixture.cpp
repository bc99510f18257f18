/*
 * Test support for the uninstaller. FixedPathFiles deletes a fixed list of files both when it is
 * built and when it is destroyed, so the files are gone before and after the scope that holds it.
 * UninstallEntryTest points TEMP at a scratch directory in SetUp. TearDown restores TEMP and
 * deletes the uninstall and client settings keys. Between those calls, helpers write and probe the
 * uninstall entry in the 32-bit registry view and a per-user settings value.
 */
#include "tests/uninstaller/UninstallerFixture.h"

#include "foundation/RegistryUtil.h"
#include "foundation/UniqueHandle.h"
#include "uninstaller/UninstallerUtil.h"

#include <utility>

FixedPathFiles::FixedPathFiles(std::vector<std::wstring> paths) : paths_(std::move(paths)) {
    Remove();
}

FixedPathFiles::~FixedPathFiles() {
    Remove();
}

void FixedPathFiles::Remove() const {
    for (const std::wstring& path : paths_)
        DeleteFileW(path.c_str()); // an absent file simply fails
}

void UninstallEntryTest::SetUp() {
    wchar_t saved[1024] = {};
    // A zero return means TEMP could not be read, so TearDown deletes the variable instead of
    // restoring a value.
    hadTemp_ = GetEnvironmentVariableW(L"TEMP", saved, 1024) != 0;
    savedTemp_ = saved;
    temp = scratch.File(L"temp");
    ASSERT_TRUE(CreateDirectoryTree(temp));
    SetEnvironmentVariableW(L"TEMP", temp.c_str());
}

// The uninstall key is deleted in both the 32- and 64-bit views so that neither keeps an entry;
// failures are ignored because the keys may already be gone.
void UninstallEntryTest::TearDown() {
    SetEnvironmentVariableW(L"TEMP", hadTemp_ ? savedTemp_.c_str() : nullptr);
    (void)DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
    (void)DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY);
    (void)DeleteRegistryKey(HKEY_CURRENT_USER, kClientSettingsKey);
}

void UninstallEntryTest::WriteEntry(const std::wstring& uninstallString, const std::wstring& shortcut) {
    WriteEntryValue(L"UninstallString", uninstallString);
    WriteEntryValue(L"DisplayShortcut", shortcut);
}

// Writes to the 32-bit view, the same view that EntryHasValue and EntryExists read.
void UninstallEntryTest::WriteEntryValue(const wchar_t* name, const std::wstring& value) {
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                              nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    // The client stores the texts without their terminating zero.
    ASSERT_EQ(RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

bool UninstallEntryTest::EntryHasValue(const wchar_t* name) const {
    UniqueRegKey key;
    // The value is queried only if the key opened; null buffers make the query test presence
    // alone.
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_32KEY, key.put()) ==
               ERROR_SUCCESS &&
           RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool UninstallEntryTest::EntryExists() const {
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_32KEY, key.put()) == ERROR_SUCCESS;
}

void UninstallEntryTest::WriteUserKey() {
    UniqueRegKey key;
    // UserKeyExists checks the parent key, which creating this subkey also creates.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kClientSettingsKey) + L"\\appinfo").c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key.get(), L"saved", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)),
              ERROR_SUCCESS);
}

bool UninstallEntryTest::UserKeyExists() const {
    UniqueRegKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, kClientSettingsKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}
