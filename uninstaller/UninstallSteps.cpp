#include "uninstaller/UninstallSteps.h"

#include "client/ShellShortcuts.h"
#include "client/UninstallEntry.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/RegistryUtil.h"
#include "foundation/StringUtil.h"
#include "foundation/UniqueHandle.h"
#include "service/ReplyDecoder.h"
#include "uninstaller/LinkSafeDelete.h"
#include "uninstaller/UninstallerUtil.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <set>

namespace {

// The text of a name member; "" for what ends the list (missing, null, empty, an object or an array).
std::string NameText(const Json::Value& entry) {
    if (!entry.isObject())
        return std::string();
    const Json::Value& name = entry["name"];
    if (name.isString() || name.isNumeric() || name.isBool())
        return name.asString();
    return std::string();
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
    if (text.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i) {
        if (std::towlower(text[text.size() - end.size() + i]) != std::towlower(end[i]))
            return false;
    }
    return true;
}

// The names of a list whose root is an array, up to the first that ends the list; or, with pastTheEnd, every name
// it holds.
std::vector<std::wstring> NamesOf(const Json::Value& root, bool pastTheEnd = false) {
    std::vector<std::wstring> names;
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const std::string name = NameText(root[i]);
        if (!name.empty())
            names.push_back(Utf8ToWide(name));
        else if (!pastTheEnd)
            break;
    }
    return names;
}

// The uninstaller's log, beside it.
constexpr wchar_t kLogName[] = L"log2.log";

// The uninstaller's own files in the installation folder, in the order they go at the end: the log last, so that
// nothing is written into it once it is gone.
constexpr const wchar_t* kOwnFiles[] = {kUninstallerExeName, kFileListName, kLogName};

// Windows compares file names without regard to case: a name listed as "velkaro.exe" names the client's program.
std::wstring NameKey(const std::wstring& path) {
    std::wstring key = path;
    std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return std::towlower(c); });
    return key;
}

bool PathExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The path of a listed name that the uninstall may delete: inside the folder and not through a link; "" otherwise.
std::wstring DeletablePath(const std::wstring& installFolder, const std::wstring& name, bool logRefusal) {
    const std::wstring path = ResolveInstalledPath(installFolder, name);
    if (path.empty()) {
        if (logRefusal)
            VLOG(L"跳过不在安装目录内的文件名: %s", name.c_str());
        return path;
    }
    // A linked folder on the way would lead the deletion out of the installation folder.
    if (PassesThroughLink(installFolder, path.substr(installFolder.size()))) {
        if (logRefusal)
            VLOG(L"跳过经过链接的路径: %s", path.c_str());
        return std::wstring();
    }
    return path;
}

// What is at the top of the installation folder but the own files that go last: the names the list leaves first
// (they say why the folder is left), then the others in name order.
std::vector<std::wstring> FolderLeft(const std::wstring& installFolder, const std::vector<std::wstring>& notListed,
                                     const std::vector<std::wstring>& ownFiles) {
    std::set<std::wstring> skipped;
    for (const std::wstring& path : ownFiles)
        skipped.insert(NameKey(path.substr(installFolder.size())));
    std::vector<std::wstring> left;
    for (const std::wstring& name : notListed) {
        if (name.find_first_of(L"\\/") == std::wstring::npos && skipped.insert(NameKey(name)).second)
            left.push_back(name);
    }
    std::vector<std::wstring> others;
    WIN32_FIND_DATAW found = {};
    // The "*" is ours and matches every entry of this one folder.
    const UniqueFindHandle search(
        ::FindFirstFileExW((installFolder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search)
        return left;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && skipped.count(NameKey(name)) == 0)
            others.push_back(name);
    } while (::FindNextFileW(search.get(), &found));
    std::sort(others.begin(), others.end());
    left.insert(left.end(), others.begin(), others.end());
    return left;
}

// Whether nothing is at path: a path that cannot be looked at for another reason (no rights) may still be there.
bool Gone(const std::wstring& path) {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool KeyGone(HKEY root, const std::wstring& key, REGSAM view) {
    UniqueRegKey opened;
    return ::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, opened.put()) == ERROR_FILE_NOT_FOUND;
}

// At most this many names on the finish page; the log has them all.
constexpr size_t kNamesShown = 4;

std::wstring NamesText(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i)
        text += (i == 0 ? L"" : L"、") + names[i];
    if (names.size() > kNamesShown)
        text += L" 等" + std::to_wstring(names.size()) + L"项";
    return text;
}

// Why the file step deleted nothing, for the finish page.
const wchar_t* FileListFailureText(FileListOutcome outcome) {
    switch (outcome) {
    case FileListOutcome::NoInstallFolder:
        return L"未找到安装目录，没有删除任何文件。";
    case FileListOutcome::NotInstallFolder:
        return L"安装信息指向的不是Korvessa的安装目录，没有删除任何文件。";
    case FileListOutcome::NoTempFolder:
        return L"未设置临时目录(TEMP)，找不到卸载文件列表，没有删除任何文件。";
    case FileListOutcome::Missing:
        return L"卸载文件列表不存在或无法读取，没有删除任何文件。";
    case FileListOutcome::Malformed:
        return L"卸载文件列表已损坏，没有删除任何文件。";
    case FileListOutcome::NoNames:
        return L"卸载文件列表是空的，没有删除任何文件。";
    case FileListOutcome::NothingFound:
        return L"卸载文件列表中的文件都不存在，没有删除任何文件。";
    case FileListOutcome::Complete:
    case FileListOutcome::FilesRemain:
        break;
    }
    return L"";
}

} // namespace

std::vector<std::wstring> ParseUninstallFileList(const std::string& text) {
    Json::Value root;
    if (!ParseJson(text, &root) || !root.isArray())
        return std::vector<std::wstring>();
    return NamesOf(root);
}

std::wstring ResolveInstalledPath(const std::wstring& installFolder, const std::wstring& name) {
    if (installFolder.empty() || name.find_first_of(L":*?<>\"|") != std::wstring::npos)
        return std::wstring();
    // A leading separator names the root of the drive, two a network share: neither is inside the folder.
    if (name[0] == L'\\' || name[0] == L'/')
        return std::wstring();
    std::vector<std::wstring> pieces;
    SplitByAnyOf(name, pieces, L"\\/");
    std::wstring relative;
    for (const std::wstring& piece : pieces) {
        if (piece.empty())
            continue;
        if (piece.find_first_not_of(L'.') == std::wstring::npos)
            return std::wstring(); // ".", "..", and the "..." that Windows also reads as a parent
        if (!relative.empty())
            relative += L'\\';
        relative += piece;
    }
    return relative.empty() ? std::wstring() : installFolder + relative;
}

bool DeletedNothing(FileListOutcome outcome) {
    return outcome != FileListOutcome::Complete && outcome != FileListOutcome::FilesRemain;
}

FileStepResult DeleteListedFiles(const std::wstring& installFolder, const std::string& listText,
                                 const std::wstring& uninstaller, const Removals& removals) {
    FileStepResult result;
    result.installFolder = installFolder;
    if (installFolder.empty())
        return result;
    result.outcome = FileListOutcome::NotInstallFolder;
    if (!IsClientInstallFolder(installFolder))
        return result;
    Json::Value root;
    result.outcome = FileListOutcome::Malformed;
    if (!ParseJson(listText, &root) || !root.isArray())
        return result;
    const std::vector<std::wstring> names = NamesOf(root);
    result.outcome = FileListOutcome::NoNames;
    if (names.empty())
        return result;
    // What is left of every name the list holds decides, also of those past an entry that ended the deletion.
    const std::vector<std::wstring> allNames = NamesOf(root, true);
    std::vector<std::wstring> listed;
    for (const std::wstring& name : allNames) {
        const std::wstring path = DeletablePath(installFolder, name, false);
        if (!path.empty())
            listed.push_back(path);
    }
    result.outcome = FileListOutcome::NothingFound;
    if (std::none_of(listed.begin(), listed.end(), PathExists))
        return result;

    // Deleted here: the names up to the end of the list, but the uninstaller's own files, which go last.
    std::set<std::wstring> deleted;
    std::vector<std::pair<std::wstring, std::wstring>> attempted; // name, path
    for (const std::wstring& name : names) {
        const std::wstring path = DeletablePath(installFolder, name, true);
        if (path.empty() || !deleted.insert(NameKey(path)).second)
            continue;
        if (std::any_of(std::begin(kOwnFiles), std::end(kOwnFiles),
                        [&](const wchar_t* own) { return NameKey(path) == NameKey(installFolder + own); }))
            continue;
        (void)removals.path(path);
        attempted.emplace_back(name, path);
    }
    for (const wchar_t* own : kOwnFiles) {
        if (deleted.count(NameKey(installFolder + own)) != 0 && PathExists(installFolder + own))
            result.ownFiles.push_back(installFolder + own);
    }

    // What is left: of what was deleted, of what the list names past its end, and the client's program.
    for (const auto& name : attempted) {
        if (PathExists(name.second))
            result.notDeleted.push_back(name.first);
    }
    std::set<std::wstring> notListed;
    for (const std::wstring& name : allNames) {
        const std::wstring path = DeletablePath(installFolder, name, false);
        if (!path.empty() && deleted.count(NameKey(path)) == 0 && PathExists(path) &&
            notListed.insert(NameKey(path)).second)
            result.notListed.push_back(name);
    }
    // A list that does not name the client's program (an old or damaged one) leaves the client installed.
    const std::wstring client = installFolder + kClientProgramName;
    result.clientGone = !PathExists(client);
    if (!result.clientGone && deleted.count(NameKey(client)) == 0 && notListed.count(NameKey(client)) == 0)
        result.notListed.push_back(kClientProgramName);
    result.uninstallerKept = FileExists(uninstaller.c_str()) && FileExists((installFolder + kFileListName).c_str());
    result.outcome = result.notDeleted.empty() && result.notListed.empty() ? FileListOutcome::Complete
                                                                           : FileListOutcome::FilesRemain;
    if (!result.notListed.empty())
        result.folderLeft = FolderLeft(installFolder, result.notListed, result.ownFiles);
    for (const std::wstring& name : result.notDeleted)
        VLOG(L"未能删除: %s", name.c_str());
    for (const std::wstring& name : result.notListed)
        VLOG(L"文件列表未让删除: %s", name.c_str());
    return result;
}

FileStepResult UninstallFilesStep() {
    FileStepResult result;
    std::wstring uninstaller;
    result.installFolder = ReadInstallFolder();
    if (result.installFolder.empty() || !ReadUninstallValue(L"UninstallString", &uninstaller))
        return result;
    const std::wstring temp = TempFolder();
    result.outcome = FileListOutcome::NoTempFolder;
    if (temp.empty())
        return result;
    const std::string text = ReadFileToString(temp + L"\\" + kFileListName);
    result.outcome = FileListOutcome::Missing;
    if (text.empty())
        return result;
    // The copy in TEMP serves only the installation it was copied from: one left by an earlier uninstall of another
    // folder would delete that folder's names here. A folder whose own list has gone since the copy was made keeps
    // the copy, so that the uninstall can still go on.
    const std::wstring ownList = result.installFolder + kFileListName;
    if (FileExists(ownList.c_str()) && ReadFileToString(ownList) != text) {
        VLOG(L"临时目录中的卸载文件列表不是本安装目录的: %s", ownList.c_str());
        return result;
    }
    return DeleteListedFiles(result.installFolder, text, uninstaller);
}

const Removals& SystemRemovals() {
    static const Removals removals{
        [](const std::wstring& path) {
            (void)DeleteWithoutFollowingLinks(path);
            return Gone(path);
        },
        [](HKEY root, const std::wstring& key, REGSAM view) {
            return DeleteRegistryKeyInView(root, key, view) || KeyGone(root, key, view);
        },
        [](HKEY root, const std::wstring& key, REGSAM view, const std::wstring& value) {
            UniqueRegKey opened;
            const LSTATUS found = ::RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE | view, opened.put());
            if (found == ERROR_FILE_NOT_FOUND)
                return true;
            const LSTATUS deleted = found == ERROR_SUCCESS ? ::RegDeleteValueW(opened.get(), value.c_str()) : found;
            if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
                VLOG(L"删除注册表值失败: %s\\%s, err=%ld", key.c_str(), value.c_str(), static_cast<long>(deleted));
            return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
        }};
    return removals;
}

std::wstring ClientStartMenuFolder() {
    return ClientMenuFolderIn(GetStartMenuFolder());
}

std::vector<std::wstring> DeleteStartMenuShortcuts(const std::wstring& folder, Removal removal,
                                                   const Removals& removals) {
    std::vector<std::wstring> left;
    if (folder.empty())
        return left;
    // A linked folder leads elsewhere: what is behind it is not the client's.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return left;
    std::vector<std::wstring> shortcuts{ClientMenuShortcut(folder)};
    if (removal == Removal::Everything)
        shortcuts.push_back(UninstallerMenuShortcut(folder));
    for (const std::wstring& shortcut : shortcuts) {
        const DWORD found = ::GetFileAttributesW(shortcut.c_str());
        if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) == 0 && !removals.path(shortcut))
            left.push_back(shortcut);
    }
    // Only an empty folder can be removed: anything the user put there keeps it.
    if (removal == Removal::Everything && !::RemoveDirectoryW(folder.c_str()))
        VLOG(L"开始菜单目录未删除: %s, err=%lu", folder.c_str(), ::GetLastError());
    return left;
}

std::vector<std::wstring> DeleteShortcutStep(Removal removal, const std::wstring& startMenuFolder,
                                             const Removals& removals) {
    std::vector<std::wstring> left;
    std::wstring shortcut;
    if (ReadUninstallValue(L"DisplayShortcut", &shortcut)) {
        // The value names one shortcut file; whatever else it names (a folder, a drive) is not ours to delete.
        const DWORD attributes = ::GetFileAttributesW(shortcut.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            EndsWithNoCase(shortcut, L".lnk") && !removals.path(shortcut))
            left.push_back(shortcut);
    }
    const std::vector<std::wstring> menu = DeleteStartMenuShortcuts(startMenuFolder, removal, removals);
    left.insert(left.end(), menu.begin(), menu.end());
    for (const std::wstring& path : left)
        VLOG(L"快捷方式未能删除: %s", path.c_str());
    return left;
}

RegistryStepResult DeleteRegistryStep(Removal removal, const Removals& removals) {
    RegistryStepResult result;
    if (removal == Removal::Everything)
        result.entryGone = removals.key(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
    // An entry that stays must not show the icon of a client that is gone.
    if (!result.entryGone)
        result.iconLeft = !removals.value(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, L"DisplayIcon");
    result.settingsLeft = !removals.key(HKEY_CURRENT_USER, kClientSettingsKey, 0);
    if (removal == Removal::Everything && !result.entryGone)
        VLOG(L"卸载信息未能删除");
    if (result.iconLeft)
        VLOG(L"卸载信息的DisplayIcon未能删除");
    if (result.settingsLeft)
        VLOG(L"客户端设置未能删除");
    return result;
}

std::vector<std::wstring> DeleteOwnFiles(const std::vector<std::wstring>& paths, const Removals& removals) {
    for (const std::wstring& path : paths)
        (void)removals.path(path);
    // Judged after all are deleted: a failure logged above recreates the log, which goes last.
    std::vector<std::wstring> left;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(left), PathExists);
    return left;
}

UninstallPlan::UninstallPlan(FileStepResult files) : m_files(std::move(files)) {
    if (DeletedNothing(m_files.outcome))
        return;
    // Only files that a later run deletes, and an uninstaller the entry can run: the entry stays for that run, and
    // of the rest only what points at the client's program goes, once that program is gone.
    const bool runAgain = !m_files.notDeleted.empty() && m_files.notListed.empty() && m_files.uninstallerKept;
    if (!runAgain) {
        m_runsLaterSteps = true;
        m_removal = Removal::Everything;
        m_ownFilesPlanned = true;
    } else if (m_files.clientGone) {
        m_runsLaterSteps = true;
        m_removal = Removal::ClientOnly;
    }
}

bool UninstallPlan::RemovesOwnFiles() const {
    return m_ownFilesPlanned && m_registryDone && m_registry.entryGone;
}

void UninstallPlan::ShortcutsLeft(const std::vector<std::wstring>& paths) {
    m_shortcutsLeft = paths;
}

void UninstallPlan::RegistryLeft(const RegistryStepResult& registry) {
    m_registry = registry;
    m_registryDone = true;
}

void UninstallPlan::OwnFilesLeft(const std::vector<std::wstring>& paths) {
    m_ownFilesLeft = paths;
    m_ownFilesDone = true;
}

bool UninstallPlan::EntryRunsUninstaller() const {
    return !(m_registryDone && m_registry.entryGone) && m_files.uninstallerKept;
}

std::vector<std::wstring> UninstallPlan::StayedOutside() const {
    std::vector<std::wstring> stayed;
    if (m_removal == Removal::Everything && m_registryDone && !m_registry.entryGone)
        stayed.push_back(L"卸载信息");
    if (m_registry.iconLeft && m_files.clientGone)
        stayed.push_back(L"卸载信息中的程序图标(DisplayIcon)");
    stayed.insert(stayed.end(), m_shortcutsLeft.begin(), m_shortcutsLeft.end());
    if (m_registry.settingsLeft)
        stayed.push_back(std::wstring(L"注册表项HKEY_CURRENT_USER\\") + kClientSettingsKey);
    return stayed;
}

UninstallEnding UninstallPlan::Ending() const {
    if (DeletedNothing(m_files.outcome))
        return UninstallEnding::NothingDeleted;
    if (!(m_registryDone && m_registry.entryGone))
        return EntryRunsUninstaller() ? UninstallEnding::RunAgain : UninstallEnding::DeleteByHand;
    const bool left = !m_files.notDeleted.empty() || !m_files.notListed.empty() || !m_ownFilesLeft.empty() ||
                      !StayedOutside().empty();
    return left ? UninstallEnding::DeleteByHand : UninstallEnding::Complete;
}

std::wstring UninstallPlan::PageText() const {
    const std::wstring& folder = m_files.installFolder;
    const std::vector<std::wstring> stayed = StayedOutside();
    std::wstring text;
    switch (Ending()) {
    case UninstallEnding::Complete:
        return text;
    case UninstallEnding::NothingDeleted:
        return std::wstring(FileListFailureText(m_files.outcome)) + L"\n卸载信息已保留，可稍后重新运行卸载程序。";
    case UninstallEnding::RunAgain:
        if (!m_files.notDeleted.empty())
            text += L"以下文件正被其他程序使用或没有权限，未能删除：\n" + NamesText(m_files.notDeleted) + L"\n";
        if (!stayed.empty())
            text += L"以下项目未能删除：\n" + NamesText(stayed) + L"\n";
        if (!m_files.notListed.empty())
            text += L"安装目录中还有卸载文件列表未包含的文件，卸载后请手动删除该目录：\n" + folder + L"\n";
        text += m_files.notDeleted.empty() ? L"再次运行卸载程序即可完成卸载。"
                                           : L"关闭占用它们的程序后，再次运行卸载程序即可完成卸载。";
        return text;
    case UninstallEnding::DeleteByHand:
        break;
    }
    // Nothing runs the uninstaller again: what is left goes by hand.
    // A list that does not know the whole installation leaves the folder to go, with everything that is left in it.
    std::vector<std::wstring> files = m_files.notListed.empty() ? m_files.notDeleted : m_files.folderLeft;
    const std::vector<std::wstring>& ownLeft = m_ownFilesDone ? m_ownFilesLeft : m_files.ownFiles;
    for (const std::wstring& path : ownLeft)
        files.push_back(path.substr(folder.size()));
    if (!m_files.notListed.empty())
        text += L"卸载文件列表未包含安装目录中的全部文件，请手动删除整个安装目录：\n" + folder + L"\n目录中还有" +
                NamesText(files) + L"\n";
    else if (!files.empty())
        text += L"以下文件未能删除，请手动删除：\n" + folder + L"\n" + NamesText(files) + L"\n";
    if (!stayed.empty())
        text += L"以下项目未能删除，请手动删除：\n" + NamesText(stayed) + L"\n";
    if (!text.empty())
        text.pop_back(); // the last line's break
    return text;
}

bool UninstallPlan::LogGone() const {
    if (!m_ownFilesDone)
        return false;
    for (const std::wstring& path : m_files.ownFiles) {
        if (NameKey(FileNameFromPath(path)) == NameKey(kLogName))
            return std::find(m_ownFilesLeft.begin(), m_ownFilesLeft.end(), path) == m_ownFilesLeft.end();
    }
    return false;
}
