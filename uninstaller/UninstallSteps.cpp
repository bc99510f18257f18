#include "uninstaller/UninstallSteps.h"

#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/RegistryUtil.h"
#include "foundation/StringUtil.h"
#include "service/ReplyDecoder.h"
#include "uninstaller/LinkSafeDelete.h"
#include "uninstaller/UninstallerUtil.h"

#include <algorithm>
#include <cwctype>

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

FileListOutcome DeleteListedFiles(const std::wstring& installFolder, const std::string& listText) {
    if (installFolder.empty())
        return FileListOutcome::NoInstallFolder;
    if (!IsClientInstallFolder(installFolder))
        return FileListOutcome::NotInstallFolder;
    Json::Value root;
    if (!ParseJson(listText, &root) || !root.isArray())
        return FileListOutcome::Malformed;
    const std::vector<std::wstring> names = NamesOf(root);
    if (names.empty())
        return FileListOutcome::NoNames;
    // What is left of every name the list holds decides, also of those past an entry that ended the deletion.
    std::vector<std::wstring> listed;
    for (const std::wstring& name : NamesOf(root, true)) {
        const std::wstring path = DeletablePath(installFolder, name, false);
        if (!path.empty())
            listed.push_back(path);
    }
    if (std::none_of(listed.begin(), listed.end(), PathExists))
        return FileListOutcome::NothingFound;
    for (const std::wstring& name : names) {
        const std::wstring path = DeletablePath(installFolder, name, true);
        if (!path.empty())
            (void)DeleteWithoutFollowingLinks(path);
    }
    // A list that does not name the client's program (an old or damaged one) leaves the client installed.
    listed.push_back(installFolder + kClientProgramName);
    bool complete = true;
    for (const std::wstring& path : listed) {
        if (PathExists(path)) {
            VLOG(L"卸载后仍存在: %s", path.c_str());
            complete = false;
        }
    }
    return complete ? FileListOutcome::Complete : FileListOutcome::FilesRemain;
}

FileListOutcome UninstallFilesStep() {
    const std::wstring installFolder = ReadInstallFolder();
    if (installFolder.empty())
        return FileListOutcome::NoInstallFolder;
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return FileListOutcome::NoTempFolder;
    const std::wstring listPath = temp + L"\\" + kFileListName;
    const std::string text = ReadFileToString(listPath);
    if (text.empty())
        return FileListOutcome::Missing;
    return DeleteListedFiles(installFolder, text);
}

bool DeleteShortcutStep() {
    std::wstring shortcut;
    if (!ReadUninstallValue(L"DisplayShortcut", &shortcut))
        return true;
    // The value names one shortcut file; whatever else it names (a folder, a drive) is not ours to delete.
    const DWORD attributes = ::GetFileAttributesW(shortcut.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        EndsWithNoCase(shortcut, L".lnk"))
        (void)DeleteWithoutFollowingLinks(shortcut);
    return true;
}

bool DeleteRegistryStep() {
    const bool entryDeleted = DeleteRegistryKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
    (void)DeleteRegistryKey(HKEY_CURRENT_USER, kClientSettingsKey);
    return entryDeleted;
}
