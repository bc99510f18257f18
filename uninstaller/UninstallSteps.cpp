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

// The uninstaller's own files in the installation folder, in the order they go at the end: the log last, so that
// nothing is written into it once it is gone.
constexpr const wchar_t* kOwnFiles[] = {kUninstallerExeName, kFileListName, L"log2.log"};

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
                                 const std::wstring& uninstaller) {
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
        (void)DeleteWithoutFollowingLinks(path);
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

UninstallEnding EndingAfterFiles(const FileStepResult& files) {
    if (DeletedNothing(files.outcome))
        return UninstallEnding::NothingDeleted;
    if (files.notDeleted.empty() && files.notListed.empty())
        return UninstallEnding::Complete;
    // Only files that a later run deletes, and an uninstaller the entry can run: the entry stays for that run.
    if (files.notListed.empty() && files.uninstallerKept)
        return UninstallEnding::RunAgain;
    return UninstallEnding::DeleteByHand;
}

std::wstring ClientStartMenuFolder() {
    return ClientMenuFolderIn(GetStartMenuFolder());
}

void DeleteStartMenuShortcuts(const std::wstring& folder, Removal removal) {
    if (folder.empty())
        return;
    // A linked folder leads elsewhere: what is behind it is not the client's.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return;
    std::vector<std::wstring> shortcuts{ClientMenuShortcut(folder)};
    if (removal == Removal::Everything)
        shortcuts.push_back(UninstallerMenuShortcut(folder));
    for (const std::wstring& shortcut : shortcuts) {
        const DWORD found = ::GetFileAttributesW(shortcut.c_str());
        if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) == 0)
            (void)DeleteWithoutFollowingLinks(shortcut);
    }
    // Only an empty folder can be removed: anything the user put there keeps it.
    if (removal == Removal::Everything && !::RemoveDirectoryW(folder.c_str()))
        VLOG(L"开始菜单目录未删除: %s, err=%lu", folder.c_str(), ::GetLastError());
}

bool DeleteShortcutStep(Removal removal, const std::wstring& startMenuFolder) {
    std::wstring shortcut;
    if (ReadUninstallValue(L"DisplayShortcut", &shortcut)) {
        // The value names one shortcut file; whatever else it names (a folder, a drive) is not ours to delete.
        const DWORD attributes = ::GetFileAttributesW(shortcut.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            EndsWithNoCase(shortcut, L".lnk"))
            (void)DeleteWithoutFollowingLinks(shortcut);
    }
    DeleteStartMenuShortcuts(startMenuFolder, removal);
    return true;
}

bool DeleteRegistryStep(Removal removal) {
    bool result = true;
    if (removal == Removal::Everything) {
        result = DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
    } else {
        UniqueRegKey entry;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, entry.put()) ==
            ERROR_SUCCESS)
            (void)::RegDeleteValueW(entry.get(), L"DisplayIcon");
    }
    (void)DeleteRegistryKey(HKEY_CURRENT_USER, kClientSettingsKey);
    return result;
}

std::vector<std::wstring> DeleteOwnFiles(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths)
        (void)DeleteWithoutFollowingLinks(path);
    // Judged after all are deleted: a failure logged above recreates the log, which goes last.
    std::vector<std::wstring> left;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(left), PathExists);
    return left;
}
