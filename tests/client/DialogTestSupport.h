#pragma once
// What the tests of the sign-in and line windows share: the workers pointed at a state object and an API client of
// their own on the local service, a window created hidden and laid out, and message pumps with time limits.

#include "tests/service/TestDoubles.h"
#include "uilib/core/WindowWnd.h"

#include <functional>

// The workers' state object and API client for the life of the bed, on a freshly reset local service.
class DialogServiceBed {
public:
    // transferTimeoutSeconds: the API client's limit per attempt (short for the time-out cases).
    explicit DialogServiceBed(int transferTimeoutSeconds = NetManager::kTransferTimeoutSeconds);
    ~DialogServiceBed();
    DialogServiceBed(const DialogServiceBed&) = delete;
    DialogServiceBed& operator=(const DialogServiceBed&) = delete;

    CDataManager& data() { return *client_.data; }
    NetManager& net() { return client_.net; }
    ScratchDataManager& scratch() { return client_.data; }
    // Signs in as demo through the API client: the token and the account are saved as after a sign-in.
    void SignInDemo();

private:
    ServiceClient client_;
};

// Creates the window hidden at 300 x 200 (or its layout's size) and lets it lay out, which sends "windowinit".
void CreateHiddenDialog(SkinUI::CWindowWnd& window, const wchar_t* caption);

// Runs the thread's messages until done() or timeoutMs passed; done()'s last answer.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000);

// Runs the window's modal loop, ended after timeoutMs with the result -1; the modal result.
int RunModalWithin(SkinUI::CWindowWnd& window, DWORD timeoutMs = 15000);
