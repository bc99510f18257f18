#pragma once
// Ends OpenVPN at the client's exit: a leftover "openvpn.exe" would hold the VPN route table of an earlier
// connection. The client keeps one global instance for the life of the process.

#include "foundation/UniqueHandle.h"

class OpenVpnController {
public:
    // Creates the named exit event (manual reset, not signalled) that OpenVPN waits for.
    OpenVpnController();
    // Stop, then ends every process named exactly "openvpn.exe".
    ~OpenVpnController();
    OpenVpnController(const OpenVpnController&) = delete;
    OpenVpnController& operator=(const OpenVpnController&) = delete;

    // Signals the exit event for 100 ms, then resets it; always true.
    bool Stop();

private:
    UniqueKernelHandle exitEvent_;
};
