/*
 * Registry-backed test doubles: each ScratchDataManager gives its CDataManager an account key of
 * its own under a root for this process in the current user's registry, and ServiceClient sets API
 * host 1 and the backup host on its state object.
 */
#include "tests/service/TestDoubles.h"

#include "foundation/RegistryUtil.h"
#include "service/ApiHosts.h"

#include <windows.h>

namespace {

// Numbers the scratch keys, so each object made in this process gets a distinct one.
int nextScratch = 0;

} // namespace

std::wstring ScratchDataManager::ScratchRoot() {
    return L"Software\\VelkaroTests\\" + std::to_wstring(::GetCurrentProcessId());
}

ScratchDataManager::ScratchDataManager() : ScratchDataManager(DataManagerSettings()) {}

ScratchDataManager::ScratchDataManager(const DataManagerSettings& settings)
    : accountKey_(ScratchRoot() + L"\\appinfo" + std::to_wstring(++nextScratch)) {
    DataManagerSettings scratch = settings;
    scratch.accountKey = accountKey_;
    data_ = std::make_unique<CDataManager>(scratch);
}

// Deletes the whole process root, so the keys of any other live scratch objects go with it.
ScratchDataManager::~ScratchDataManager() {
    (void)DeleteRegistryKey(HKEY_CURRENT_USER, ScratchRoot());
}

std::wstring ScratchDataManager::SavedAccount() {
    // Prefilled with ?, so a value the load leaves unwritten shows in the result.
    wchar_t user[CDataManager::kSavedValueChars] = L"?";
    wchar_t password[CDataManager::kSavedValueChars] = L"?";
    wchar_t token[CDataManager::kSavedValueChars] = L"?";
    (void)data_->LoadUserName(user, CDataManager::kSavedValueChars);
    (void)data_->LoadPassword(password, CDataManager::kSavedValueChars);
    (void)data_->LoadEncryptedValue(token, CDataManager::kSavedValueChars, CDataManager::ComputeMachineKey());
    return std::wstring(user) + L"|" + password + L"|" + token;
}

ServiceClient::ServiceClient(int transferTimeoutSeconds) : net(*data, clock, transferTimeoutSeconds) {
    data->SetApiHosts(ApiHostUrl(1), ApiHostUrl(kBackupHostIndex), 1);
}
