#include "client/TrayIcon.h"

#include <utility>

// The full record with the balloon and identifier fields; the shell takes its version from this size.
static_assert(sizeof(void*) != 4 || sizeof(NOTIFYICONDATAW) == 956, "the 32-bit record is 956 bytes");

namespace {

constexpr size_t kTipChars = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) - 1;

} // namespace

TrayIcon::TrayIcon() : TrayIcon(&::Shell_NotifyIconW) {}

TrayIcon::TrayIcon(NotifyFunction notify)
    : notify_(std::move(notify)), taskbarCreatedMessage_(::RegisterWindowMessageW(L"TaskbarCreated")) {
    // An icon of our own (not LR_SHARED) at the system's default size, so that the destructor may release it.
    icon_.reset(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconResource),
                                                IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::Add(const std::wstring& tip, HWND owner) {
    record_ = NOTIFYICONDATAW{};
    record_.cbSize = sizeof(record_);
    record_.hWnd = owner;
    record_.uID = kTrayIconId;
    record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record_.uCallbackMessage = WM_TRAYICON;
    record_.hIcon = icon_.get();
    tip.copy(record_.szTip, kTipChars); // the zeroed record terminates it
    notify_(NIM_ADD, &record_);
}

void TrayIcon::Remove() {
    if (record_.cbSize != 0)
        notify_(NIM_DELETE, &record_);
}

void TrayIcon::ReAdd() {
    if (record_.cbSize != 0)
        notify_(NIM_ADD, &record_);
}
