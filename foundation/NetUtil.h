#pragma once
// Network facts: which process owns a local port, the machine's MAC address, its adapters, and the address
// of the adapter that carries the traffic.

#include "foundation/CommandRunner.h"
#include "foundation/IpHelper.h"

#include <deque>
#include <string>

// The id of the process with a socket on local port port, from "netstat -ano"; -1 when none is found or the
// command fails. A port is busy when the result is greater than 0.
int GetPortOwnerPid(int port, CommandRunner& runner = SystemCommandRunner());

// The owner of local port port in netstat -ano output: the PID column of the first line whose local address
// ends in that port; -1 when no line matches.
int FindPortOwnerInNetstat(const std::string& text, int port);

// The pieces of text between occurrences of the whole separator; out is cleared first. An empty text gives no
// piece, an empty separator the whole text; adjacent separators give an empty piece, a trailing one none.
void SplitNarrowString(std::string text, std::deque<std::string>& out, const std::string& separator);

// The 6-byte physical address of the adapter with the lowest interface index, "XX-XX-XX-XX-XX-XX"; "" when none.
std::string GetMacAddress(IpHelperApi& api = SystemIpHelper());

// Appends a copy of every adapter record (out is not cleared); nothing when the list cannot be read.
void GetAdapterInfoList(std::deque<IP_ADAPTER_INFO>& out, IpHelperApi& api = SystemIpHelper());

// The first address of the adapter that has received the most traffic, skipping TAP and VMware adapters and
// those without an address or gateway; fills the optional outputs from that adapter. "" when none qualifies.
std::string GetActiveAdapterAddress(std::wstring* alias, int* ifIndex, std::string* gateway, std::string* adapterName,
                                    IpHelperApi& api = SystemIpHelper());
