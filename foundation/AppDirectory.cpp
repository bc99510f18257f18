#include "foundation/AppDirectory.h"

#include "foundation/FileUtil.h"
#include "foundation/SectionLock.h"

namespace {

struct AppDirectoryStore {
    CSectionLock lock;
    std::wstring folder; // empty: not set
};

AppDirectoryStore& Store() {
    static AppDirectoryStore store;
    return store;
}

} // namespace

std::wstring AppDirectory() {
    AppDirectoryStore& store = Store();
    CSectionLockGuard guard(&store.lock);
    if (store.folder.empty())
        store.folder = GetModuleDirectory(nullptr);
    return store.folder;
}

void SetAppDirectory(const std::wstring& folder) {
    std::wstring value = folder;
    if (!value.empty() && value.back() != L'\\' && value.back() != L'/')
        value += L'\\';
    AppDirectoryStore& store = Store();
    CSectionLockGuard guard(&store.lock);
    store.folder = value;
}
