/*
 * Tests the network helpers against fixed input and fakes first, then against the live system.
 * ScriptedRunner stands in for the command runner and FakeIpHelper for the IP Helper reads. Each
 * returns what the test stored in it, along with a success flag the test can flip, and
 * ScriptedRunner also keeps the last command line and timeout for checking. The recorded netstat
 * text goes to the port-owner parser directly and also through GetPortOwnerPid. The last two tests
 * use SystemCommandRunner and the overloads without a helper, with real processes.
 */
#include "foundation/FileUtil.h"
#include "foundation/NetUtil.h"
#include "tests/foundation/ScratchTree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Recorded from "netstat -ano" on Windows 10 (addresses changed), as "find" passes it on: CR LF line ends,
// columns padded with spaces, an IPv6 address too wide for its column.
const char kNetstatOutput[] =
    "\r\n"
    "Active Connections\r\n"
    "\r\n"
    "  Proto  Local Address          Foreign Address        State           PID\r\n"
    "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1044\r\n"
    "  TCP    0.0.0.0:445            0.0.0.0:0              LISTENING       4\r\n"
    "  TCP    0.0.0.0:48080          0.0.0.0:0              LISTENING       6216\r\n"
    "  TCP    127.0.0.1:48080        127.0.0.1:52311        ESTABLISHED     6216\r\n"
    "  TCP    127.0.0.1:52311        127.0.0.1:48080        ESTABLISHED     7320\r\n"
    "  TCP    192.168.1.23:49822     52.114.128.9:443       ESTABLISHED     58080\r\n"
    "  TCP    192.168.1.23:49830     40.90.189.152:443      TIME_WAIT       0\r\n"
    "  TCP    [::]:135               [::]:0                 LISTENING       1044\r\n"
    "  TCP    [::]:57070             [::]:0                 LISTENING       5120\r\n"
    "  TCP    [fe80::b5c2:1d3f:4a21:9e07%11]:58081  [fe80::1c4e:22ff:fe31:7a1d%11]:445  ESTABLISHED     4\r\n"
    "  UDP    0.0.0.0:5353           *:*                                    2284\r\n"
    "  UDP    [::1]:1900             *:*                                    4964\r\n";

class ScriptedRunner : public CommandRunner {
public:
    bool Run(const std::wstring& commandLine, DWORD timeoutMs, std::string* output) override {
        lastCommand = commandLine;
        lastTimeout = timeoutMs;
        *output = text;
        return succeeds;
    }
    std::string text;
    bool succeeds = true;
    std::wstring lastCommand;
    DWORD lastTimeout = 0;
};

IP_ADAPTER_INFO Adapter(DWORD index, const char* description, const char* ip, const char* gateway,
                        const char* name = "{00000000-0000-0000-0000-000000000000}") {
    IP_ADAPTER_INFO adapter{};
    adapter.Index = index;
    std::strncpy(adapter.Description, description, sizeof(adapter.Description) - 1);
    std::strncpy(adapter.IpAddressList.IpAddress.String, ip, 15);
    std::strncpy(adapter.GatewayList.IpAddress.String, gateway, 15);
    std::strncpy(adapter.AdapterName, name, sizeof(adapter.AdapterName) - 1);
    return adapter;
}

class FakeIpHelper : public IpHelperApi {
public:
    bool ReadPhysicalAdapters(std::vector<PhysicalAdapter>* out) override {
        *out = physical;
        return readable;
    }
    bool ReadAdapterInfo(std::deque<IP_ADAPTER_INFO>* out) override {
        *out = adapters;
        return readable;
    }
    bool ReadInterfaceCounters(std::vector<InterfaceCounter>* out) override {
        *out = counters;
        return countersReadable;
    }
    std::vector<PhysicalAdapter> physical;
    std::deque<IP_ADAPTER_INFO> adapters;
    std::vector<InterfaceCounter> counters;
    bool readable = true;
    bool countersReadable = true;
};

InterfaceCounter Counter(DWORD index, ULONG64 octets, const wchar_t* alias) {
    InterfaceCounter counter;
    counter.ifIndex = index;
    counter.inOctets = octets;
    // A null alias stands for a system that reports none: hasAlias is false and alias is empty.
    counter.hasAlias = alias != nullptr;
    counter.alias = alias != nullptr ? alias : L"";
    return counter;
}

} // namespace

TEST(NetUtil, netstat_parser_matches_the_local_port_exactly) {
    // Each pair is a port and the owner expected when that port is the local port of a line, or -1
    // when no line has it there; the first such line decides.
    const std::pair<int, int> cases[] = {
        {135, 1044},                  // several sockets: the first line wins
        {48080, 6216}, {52311, 7320}, // also a remote port on an earlier line
        {57070, 5120}, {58081, 4},    // an address wider than its column
        {5353, 2284},                 // no state column
        {1900, 4964},  {49830, 0},    // a line that names no owner
        {443, -1},                    // a remote port only
        {58080, -1},                  // a process id only
        {8080, -1},                   // the tail of another port
        {4, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPortOwnerInNetstat(kNetstatOutput, c.first), c.second) << c.first;
    EXPECT_EQ(FindPortOwnerInNetstat("", 135), -1);
    // With every carriage return stripped, LF-only lines must parse the same. 52311 is checked
    // here because it also appears as a remote port on an earlier line.
    std::string unixLines = kNetstatOutput;
    for (size_t at = unixLines.find('\r'); at != std::string::npos; at = unixLines.find('\r'))
        unixLines.erase(at, 1);
    EXPECT_EQ(FindPortOwnerInNetstat(unixLines, 52311), 7320);
}

TEST(NetUtil, get_port_owner_pid_asks_netstat_through_find) {
    ScriptedRunner runner;
    runner.text = kNetstatOutput;
    // find narrows netstat's output to lines holding the port's digits, the parser then picks the
    // line where it is the local port, and the run is limited to 2000 ms.
    EXPECT_EQ(GetPortOwnerPid(48080, runner), 6216);
    EXPECT_EQ(runner.lastCommand, L"cmd.exe /C netstat -ano | find \"48080\"");
    EXPECT_EQ(runner.lastTimeout, 2000u);
    // A failed run gives -1 even though the runner still hands back matching text.
    runner.succeeds = false;
    EXPECT_EQ(GetPortOwnerPid(48080, runner), -1);
}

TEST(NetUtil, split_narrow_string_keeps_inner_empty_pieces) {
    // Inner and leading separators give empty pieces and a trailing one does not. An empty
    // separator leaves the text whole, and empty text gives no pieces. Eight spaces split by four
    // give one empty piece between y and z.
    const struct {
        const char* text;
        const char* separator;
        std::deque<std::string> pieces;
    } cases[] = {
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        {"\r\na", "\r\n", {"", "a"}},
        {"abc", ",", {"abc"}},
        {"abc", "", {"abc"}},
        {"", ",", {}},
        {"x    y        z", "    ", {"x", "y", "", "z"}},
    };
    for (const auto& c : cases) {
        // The deque starts non-empty, so each case also checks that the output is replaced rather
        // than appended to.
        std::deque<std::string> pieces{"stale"};
        SplitNarrowString(c.text, pieces, c.separator);
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(NetUtil, mac_address_comes_from_the_lowest_interface_index) {
    FakeIpHelper helper;
    // Entries whose address is not six bytes are skipped (index 1 empty, index 2 four bytes), so
    // index 3 is the lowest left and wins over 12 and 0xFFFFFFF0.
    helper.physical = {{12, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
                       {1, {}}, // loopback
                       {3, {0xAA, 0xBB, 0x0C, 0x0D, 0xEE, 0xFF}},
                       {2, {1, 2, 3, 4}},
                       {0xFFFFFFF0u, {9, 9, 9, 9, 9, 9}}};
    // Each byte prints as two upper-case hex digits joined by dashes, leading zero kept, as in 0C.
    EXPECT_EQ(GetMacAddress(helper), "AA-BB-0C-0D-EE-FF");
    helper.physical.resize(2);
    // Only indexes 12 and 1 remain, and 1 has no address, so 12's is taken.
    EXPECT_EQ(GetMacAddress(helper), "00-11-22-33-44-55");
    helper.physical.resize(1);
    helper.physical[0].address = {1, 2, 3};
    // A three-byte address leaves no candidate, which gives the same empty string as a failed
    // read.
    EXPECT_EQ(GetMacAddress(helper), "");
    helper.readable = false;
    EXPECT_EQ(GetMacAddress(helper), "");
}

TEST(NetUtil, active_adapter_is_the_eligible_one_with_most_traffic) {
    FakeIpHelper helper;
    helper.adapters = {
        Adapter(5, "TAP-Windows Adapter V9", "10.8.0.6", "10.8.0.5"),
        Adapter(6, "VMware Virtual Ethernet Adapter for VMnet8", "192.168.80.1", "192.168.80.2"),
        Adapter(7, "Disconnected NIC", "0.0.0.0", "192.168.1.1"),
        Adapter(8, "No gateway NIC", "192.168.9.4", "0.0.0.0"),
        Adapter(9, "Intel(R) Ethernet", "192.168.1.23", "192.168.1.1", "{AAAA}"),
        Adapter(10, "Realtek Wi-Fi", "192.168.2.50", "192.168.2.1", "{BBBB}"),
    };
    helper.counters = {Counter(5, 900000, L"tap"),  Counter(6, 800000, L"vm"),  Counter(7, 700000, L"off"),
                       Counter(8, 600000, L"nogw"), Counter(10, 5000, L"WLAN"), Counter(9, 4000, L"以太网")};
    std::wstring alias = L"unchanged";
    int ifIndex = -1;
    std::string gateway, name;
    EXPECT_EQ(GetActiveAdapterAddress(&alias, &ifIndex, &gateway, &name, helper), "192.168.2.50");
    EXPECT_EQ(alias, L"WLAN");
    EXPECT_EQ(ifIndex, 10);
    EXPECT_EQ(gateway, "192.168.2.1");
    EXPECT_EQ(name, "{BBBB}");

    helper.counters = {Counter(9, 5000, nullptr), Counter(10, 5000, nullptr)}; // below 6.0: no alias
    alias = L"unchanged";
    EXPECT_EQ(GetActiveAdapterAddress(&alias, &ifIndex, &gateway, &name, helper), "192.168.1.23") << "ties: first";
    EXPECT_EQ(alias, L"unchanged");
    // Null output pointers are accepted, and the address is still returned.
    EXPECT_EQ(GetActiveAdapterAddress(nullptr, nullptr, nullptr, nullptr, helper), "192.168.1.23");

    // Eligible adapters with zero octets give no answer, even though the TAP adapter has traffic.
    helper.counters = {Counter(9, 0, L"a"), Counter(10, 0, L"b"), Counter(5, 900000, L"tap")};
    EXPECT_EQ(GetActiveAdapterAddress(&alias, &ifIndex, &gateway, &name, helper), "");
    helper.countersReadable = false;
    EXPECT_EQ(GetActiveAdapterAddress(&alias, &ifIndex, &gateway, &name, helper), "");
}

TEST(NetUtil, adapter_info_list_appends_copies) {
    FakeIpHelper helper;
    helper.adapters = {Adapter(2, "game", "10.0.0.2", "0.0.0.0"), Adapter(3, "lan", "192.168.1.2", "192.168.1.1")};
    // The list starts with one entry, which must survive: reads append copies after it, and a
    // failed read adds nothing.
    std::deque<IP_ADAPTER_INFO> list{Adapter(1, "kept", "1.1.1.1", "1.1.1.2")};
    GetAdapterInfoList(list, helper);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].Description, "kept");
    EXPECT_STREQ(list[1].Description, "game");
    EXPECT_EQ(list[2].Index, 3u);
    helper.readable = false;
    GetAdapterInfoList(list, helper);
    EXPECT_EQ(list.size(), 3u);
}

TEST(NetUtil, command_runner_reads_long_output_and_ends_a_command_that_hangs) {
    ScratchTree scratch;
    std::string big;
    while (big.size() < 300000)
        big += "  TCP    127.0.0.1:50000        127.0.0.1:50001        ESTABLISHED     1234\r\n";
    WriteFileBytes(scratch.File(L"big.txt"), big);
    std::string output;
    // More than a pipe buffer holds: the command only ends when its output is read as it comes.
    ASSERT_TRUE(SystemCommandRunner().Run(L"cmd.exe /C type \"" + scratch.File(L"big.txt") + L"\"", 10000, &output));
    EXPECT_EQ(output, big);

    // The sleeper is asked to run for 20000 ms. A 500 ms timeout must make Run fail and return
    // well within 5 s, so the process is not waited out.
    const ULONGLONG started = GetTickCount64();
    const std::wstring sleeper = GetModuleDirectory(nullptr) + L"velkaro_sleeper.exe";
    EXPECT_FALSE(SystemCommandRunner().Run(L"\"" + sleeper + L"\" 20000", 500, &output));
    EXPECT_LT(GetTickCount64() - started, 5000u);
    // A program that cannot be started also gives false.
    EXPECT_FALSE(SystemCommandRunner().Run(L"velkaro-no-such-program.exe", 500, &output));
}

TEST(NetUtil, ip_helper_and_netstat_smoke) {
    // WINE: inside the test namespace only loopback exists: it has no 6-byte address and no gateway, so there
    // is no MAC address and no active adapter; netstat lists no listening sockets and no process ids.
    EXPECT_EQ(GetMacAddress(), "");
    EXPECT_EQ(GetActiveAdapterAddress(nullptr, nullptr, nullptr, nullptr), "");
    std::deque<IP_ADAPTER_INFO> adapters;
    GetAdapterInfoList(adapters);
    // Each returned entry stands alone, with Next null.
    for (const IP_ADAPTER_INFO& adapter : adapters)
        EXPECT_EQ(adapter.Next, nullptr);
    const int owner = GetPortOwnerPid(135);
    // The live owner may be -1 or 0 here, so only an upper bound is checked.
    EXPECT_LE(owner, 0);
}
