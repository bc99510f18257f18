#include "standins/common/ProxySdkState.h"

#include "standins/common/StandinEnv.h"
#include "standins/common/StandinFiles.h"

#include "foundation/FileUtil.h"

#include <cstdlib>

namespace {

// The state of a run without a state file; guarded by the same lock as the files.
std::string g_memoryState;

std::string LoadText(const std::wstring& path) {
    // An empty path selects the in-memory copy, so when ProxySdkStatePath returns "" every call
    // within this module still shares one state.
    return path.empty() ? g_memoryState : ReadFileToString(path);
}

bool StoreText(const std::wstring& path, const std::string& text) {
    if (!path.empty())
        return ReplaceFileContent(path, text);
    g_memoryState = text;
    return true;
}

} // namespace

std::string StateRecord::Get(const std::string& key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

long long StateRecord::GetNumber(const std::string& key) const {
    const std::string text = Get(key);
    char* end = nullptr;
    // Only a text that strtoll consumes to its end counts: "42" gives 42, "-7" gives -7, and "12x"
    // and "" give 0.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' ? value : 0;
}

std::vector<std::string> StateRecord::GetAll(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& entry : entries_) {
        if (entry.first == key)
            values.push_back(entry.second);
    }
    return values;
}

bool StateRecord::Has(const std::string& key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key)
            return true;
    }
    return false;
}

void StateRecord::Set(const std::string& key, const std::string& value) {
    // Removing first and then appending moves the single surviving entry to the end of the list,
    // so the serialized order changes.
    Remove(key);
    Add(key, value);
}

void StateRecord::Add(const std::string& key, const std::string& value) {
    entries_.emplace_back(key, value);
}

void StateRecord::Remove(const std::string& key) {
    std::vector<std::pair<std::string, std::string>> kept;
    for (auto& entry : entries_) {
        if (entry.first != key)
            kept.push_back(std::move(entry));
    }
    entries_ = std::move(kept);
}

std::string StateRecord::Serialize() const {
    std::string text;
    for (const auto& entry : entries_)
        text += EscapeField(entry.first) + "=" + EscapeField(entry.second) + "\r\n";
    return text;
}

StateRecord StateRecord::Parse(const std::string& text) {
    StateRecord record;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Serialize ends lines with "\r\n"; stripping the "\r" here also accepts bare "\n"
        // endings, and a last line without a break is still read.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first "=" splits, so a value may itself contain "=".
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            record.Add(UnescapeField(line.substr(0, equals)), UnescapeField(line.substr(equals + 1)));
        start = end + 1;
    }
    return record;
}

std::wstring ProxySdkStatePath() {
    return GetEnvText(L"VELKARO_PROXYSDK_STATE");
}

bool ReadState(const std::wstring& path, StateRecord& state) {
    const StandinFileLock lock;
    if (!lock.held())
        return false;
    state = StateRecord::Parse(LoadText(path));
    return true;
}

bool UpdateState(const std::wstring& path, const std::function<void(StateRecord&)>& change) {
    const StandinFileLock lock;
    if (!lock.held())
        return false;
    StateRecord state = StateRecord::Parse(LoadText(path));
    change(state);
    return StoreText(path, state.Serialize());
}
