#pragma once
// Scratch folders and the client's uninstall entry for the uninstaller tests: the entry is written in the 32-bit
// view as the client writes it, TEMP points at a scratch folder, and both are put back afterwards.

#include "foundation/FileUtil.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

// Files at fixed paths of the prefix, such as drive C's root, which a reused prefix keeps from an earlier run that
// stopped part-way: deleted when the holder is made and again when it goes, whether or not the test's checks held.
class FixedPathFiles {
public:
    explicit FixedPathFiles(std::vector<std::wstring> paths);
    ~FixedPathFiles();
    FixedPathFiles(const FixedPathFiles&) = delete;
    FixedPathFiles& operator=(const FixedPathFiles&) = delete;

private:
    void Remove() const;

    std::vector<std::wstring> paths_;
};

class UninstallEntryTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the entry's "UninstallString" and "DisplayShortcut" (REG_SZ, 32-bit view).
    void WriteEntry(const std::wstring& uninstallString, const std::wstring& shortcut);
    // Writes one more text value into the entry.
    void WriteEntryValue(const wchar_t* name, const std::wstring& value);
    bool EntryExists() const;
    // Whether the entry holds the value (32-bit view only).
    bool EntryHasValue(const wchar_t* name) const;
    // The client's per-user key with one value and one subkey.
    void WriteUserKey();
    bool UserKeyExists() const;

    ScratchTree scratch;
    // The scratch folder that TEMP names during the test.
    std::wstring temp;

private:
    std::wstring savedTemp_;
    bool hadTemp_ = false;
};
