/*
 * Tests the registry helpers on a test key named per process, under both HKEY_CURRENT_USER and
 * HKEY_LOCAL_MACHINE, and in both the 32-bit and the 64-bit views. WriteInView and DeleteInView
 * call the Win32 registry functions directly with an explicit view flag. That way each view can be
 * set up and checked apart from the helpers under test. Each test creates a TestKeyCleanup at its
 * start, which deletes the key in both views when it leaves scope, including when an ASSERT ends
 * the test early.
 */
#include "foundation/RegistryUtil.h"
#include "foundation/UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A test-only key; each test program run uses its own, deleted in both views afterwards.
std::wstring TestKey() {
    // The process id keeps test programs that run at the same time off each other's key, as in
    // Software\VelkaroTest\registry-1234.
    return L"Software\\VelkaroTest\\registry-" + std::to_wstring(GetCurrentProcessId());
}

void DeleteInView(HKEY root, const std::wstring& subKey, REGSAM view) {
    UniqueRegKey parent;
    if (RegOpenKeyExW(root, L"Software\\VelkaroTest", 0, KEY_ALL_ACCESS | view, parent.put()) != ERROR_SUCCESS)
        return;
    // The leaf is the text after the last backslash, here registry- and the process id; it is
    // deleted from the opened parent in the given view.
    const std::wstring leaf = subKey.substr(subKey.rfind(L'\\') + 1);
    RegDeleteKeyExW(parent.get(), leaf.c_str(), view, 0);
    // The parent's handle is closed before the parent key itself is deleted.
    parent.reset();
    RegDeleteKeyExW(root, L"Software\\VelkaroTest", view, 0); // only when nothing else is left in it
}

struct TestKeyCleanup {
    HKEY root;
    ~TestKeyCleanup() {
        // Both views are cleaned, since tests write into either one and the key may exist in each.
        DeleteInView(root, TestKey(), KEY_WOW64_32KEY);
        DeleteInView(root, TestKey(), KEY_WOW64_64KEY);
    }
};

void WriteInView(HKEY root, REGSAM view, const wchar_t* name, const std::wstring& text) {
    UniqueRegKey key;
    // These ASSERTs leave only this helper on failure; the calling test carries on.
    ASSERT_EQ(
        RegCreateKeyExW(root, TestKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, key.put(), nullptr),
        ERROR_SUCCESS);
    // The size is in bytes and counts the terminating zero: an 11-character text such as 32-bit
    // view takes 24 bytes.
    ASSERT_EQ(RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

} // namespace

TEST(RegistryUtil, registry_values_round_trip_by_requested_type) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // Declared inside the loop, so each root's key is removed at the end of its own pass.
        TestKeyCleanup cleanup{root};
        const DWORD sz = REG_SZ, dword = REG_DWORD, binary = REG_BINARY, multi = REG_MULTI_SZ, qword = REG_QWORD;
        const std::wstring text = L"帐号 value";
        ASSERT_TRUE(WriteRegistryValue(root, TestKey(), L"text", &sz, text.c_str(),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
        // -42 stored as a DWORD must read back as signed decimal text, whether REG_DWORD or
        // REG_BINARY is requested.
        const DWORD number = static_cast<DWORD>(-42);
        ASSERT_TRUE(WriteRegistryValue(root, TestKey(), L"number", &dword, &number, sizeof(number)));
        // The literal adds its own terminating zero, so list is nine wide characters (18 bytes):
        // one, zero, two, zero, zero. Read as REG_MULTI_SZ all nine come back; read as REG_SZ only
        // one does.
        const wchar_t list[] = L"one\0two\0";
        ASSERT_TRUE(WriteRegistryValue(root, TestKey(), L"list", &multi, list, sizeof(list)));

        // Each case asks for a type that may differ from the stored one. REG_QWORD on the text
        // value still succeeds, with empty text.
        const struct {
            const wchar_t* name;
            const DWORD* type;
            std::wstring expected;
        } cases[] = {
            {L"text", &sz, text},         {L"number", &dword, L"-42"},
            {L"number", &binary, L"-42"}, {L"list", &multi, std::wstring(list, sizeof(list) / sizeof(wchar_t))},
            {L"list", &sz, L"one"},       {L"text", &qword, L""},
        };
        for (const auto& c : cases) {
            // The output is preset so each case proves it gets overwritten.
            std::wstring out = L"stale";
            EXPECT_TRUE(ReadRegistryValue(root, TestKey(), c.name, c.type, &out)) << c.name;
            EXPECT_EQ(out, c.expected) << c.name;
        }
        std::wstring out = L"stale";
        EXPECT_FALSE(ReadRegistryValue(root, TestKey(), L"missing", &sz, &out));
        EXPECT_EQ(out, L"");
        EXPECT_FALSE(ReadRegistryValue(root, TestKey() + L"\\nokey", L"text", &sz, &out));

        EXPECT_TRUE(DeleteRegistryValue(root, TestKey(), L"text"));
        // Deleting a value that is already gone fails.
        EXPECT_FALSE(DeleteRegistryValue(root, TestKey(), L"text"));
        EXPECT_FALSE(ReadRegistryValue(root, TestKey(), L"text", &sz, &out));
        EXPECT_TRUE(DeleteRegistryKey(root, TestKey()));
        EXPECT_FALSE(ReadRegistryValue(root, TestKey(), L"number", &dword, &out));
    }
}

TEST(RegistryUtil, registry_read_finds_a_value_that_only_the_64_bit_view_holds) {
    // The shipped client is a 32-bit program; this 64-bit test program reads as it does by naming the 32-bit view
    // as its own. The prefix keeps the two views apart as 64-bit Windows does.
    TestKeyCleanup cleanup{HKEY_LOCAL_MACHINE};
    WriteInView(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"own", L"32-bit view");
    WriteInView(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"only32", L"32-bit only");
    WriteInView(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"only64", L"64-bit view");
    WriteInView(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"own", L"64-bit copy");
    const DWORD sz = REG_SZ;
    std::wstring out;
    // The key exists in both views but only64 is only in the 64-bit one, so a read asking for the
    // 32-bit view falls back to it.
    EXPECT_TRUE(ReadRegistryValueInView(HKEY_LOCAL_MACHINE, TestKey(), L"only64", &sz, &out, KEY_WOW64_32KEY));
    EXPECT_EQ(out, L"64-bit view");
    EXPECT_TRUE(ReadRegistryValueInView(HKEY_LOCAL_MACHINE, TestKey(), L"own", &sz, &out, KEY_WOW64_32KEY));
    EXPECT_EQ(out, L"32-bit view") << "the process's own view comes first";

    // A 64-bit process reads its own view, where the 32-bit view's values are not.
    EXPECT_TRUE(ReadRegistryValueInView(HKEY_LOCAL_MACHINE, TestKey(), L"own", &sz, &out, KEY_WOW64_64KEY));
    EXPECT_EQ(out, L"64-bit copy");
    // A read asking for the 64-bit view has no fallback to the 32-bit one.
    EXPECT_FALSE(ReadRegistryValueInView(HKEY_LOCAL_MACHINE, TestKey(), L"only32", &sz, &out, KEY_WOW64_64KEY));

    // A key that only the 64-bit view has is not looked for there.
    DeleteInView(HKEY_LOCAL_MACHINE, TestKey(), KEY_WOW64_32KEY);
    // The 64-bit key still holds only64, yet with no 32-bit key the read fails.
    EXPECT_FALSE(ReadRegistryValueInView(HKEY_LOCAL_MACHINE, TestKey(), L"only64", &sz, &out, KEY_WOW64_32KEY));
}

TEST(RegistryUtil, key_deletion_in_one_view_leaves_the_other_view_alone) {
    TestKeyCleanup cleanup{HKEY_LOCAL_MACHINE};
    WriteInView(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"value", L"32-bit view");
    WriteInView(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"value", L"64-bit view");
    {
        UniqueRegKey child;
        // A subkey in the 32-bit view, so the delete must remove a key that has children.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (TestKey() + L"\\child").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, child.put(), nullptr),
                  ERROR_SUCCESS);
    }
    EXPECT_TRUE(DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, TestKey(), KEY_WOW64_32KEY));
    UniqueRegKey key;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, TestKey().c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.put()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, TestKey().c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put()),
              ERROR_SUCCESS);
    key.reset();
    EXPECT_FALSE(DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, TestKey(), KEY_WOW64_32KEY)) << "already gone";
}
