// Mode 2: the "game" VPN connection and the routes of the route file through it.
#include "engine/AccCore.h"

#include "engine/RouteFile.h"
#include "foundation/FileUtil.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/SystemHelper.h"
#include "foundation/SystemSettings.h"
#include "service/VpnCaCertificate.h"
#include "standins/proxysdk/proxysdk.h"

namespace {

// The services a VPN connection needs, in the order they are started.
const char* const kRasServices[] = {"SstpSvc", "TapiSrv", "Netman", "RasAuto", "RasMan", "IKEEXT", "PolicyAgent"};

constexpr DWORD kRouteExists = 5010;  // ERROR_OBJECT_ALREADY_EXISTS: the route is there already, which is fine
constexpr size_t kVpnTextBytes = 511; // the library takes each text in a 512-byte buffer

// Cuts the text to at most 511 bytes, not characters, leaving one byte of the 512; shorter text
// passes unchanged.
std::string VpnText(const std::string& text) {
    return text.substr(0, kVpnTextBytes);
}

} // namespace

// Each service not in state 1 is started and waited for, in list order. The result is ignored, so
// a service that does not start stops neither the loop nor the mode start.
void AccCore::EnsureRasServices() {
    CSystemHelper helper(context_.services, context_.clock);
    for (const char* service : kRasServices) {
        if (helper.GetServiceState(service) != 1)
            (void)helper.StartServiceAndWait(service);
    }
}

// A nonzero import result is logged, and mode 2 then fails with 201.
bool AccCore::ImportCaCert() {
    const DWORD result = context_.network.ImportRootCertificate(kVpnCaCertificatePem);
    if (result == 0)
        return true;
    VLOG(L"核心信息CACert导入失败[%d]", static_cast<int>(result));
    return false;
}

// Each failure reports through out->Fail and returns. Failures before CreateVpn leave nothing to
// undo, and later ones are undone by UndoVpnStart. The end signal is reset first so that this
// run's threads do not see an earlier stop.
void AccCore::StartMode2(const ServerConfig& config, const LineInfo& line, int lineId, AccelStartedCallback started,
                         AccelNotifyCallback notify, StartOutcome* out) {
    SignalThreadsToEnd(false);
    const std::wstring userId = UserIdText();
    EnsureRasServices();
    if (!ImportCaCert()) {
        out->Fail(201, L"CACert导入失败,请尝试使用其他模式加速", L"CACert import failed: 201,userid=[" + userId + L"]");
        return;
    }
    // The file is read before the connection is made, so that a file that cannot be read leaves nothing behind.
    std::vector<std::string> routeLines;
    if (config.routePath.empty() || !FileExists(config.routePath.c_str()) ||
        !ReadRouteFileLines(config.routePath, &routeLines)) {
        out->Fail(204, L"模式2核心信息获取失败,请尝试使用其他模式加速或者重启软件",
                  L"Core info get failed: 204,userid=[" + userId + L"],fileUrl=[" + Utf8ToWide(config.routeUrl) +
                      L"],fileMd5=[" + Utf8ToWide(config.routeMd5) + L"]");
        return;
    }
    const std::string user = VpnText(line.userName);
    const std::string password = VpnText(line.password);
    const std::string server = VpnText(line.entranceIp);
    if (CreateVpn(user.c_str(), password.c_str(), server.c_str(), 0) == 0) {
        out->Fail(205, L"专用网络连接创建失败,请尝试使用其他模式加速",
                  L"Private network creation failed: 205,userid=[" + userId + L"],lineip=[" +
                      Utf8ToWide(line.entranceIp) + L"],cpuType=[" + context_.data.GetCpuName() + L"],sysInfo=[" +
                      context_.data.GetOsName() + L"]");
        return;
    }
    // keepRunning is true, so a closer thread still running from before is kept rather than
    // replaced.
    StartCoreThread(&dialogCloser_, &CloseNetworkLocationDialog, true);

    // Holds only the routes this start added, so an undo deletes nothing that was there before.
    std::vector<MIB_IPFORWARDROW> added;
    if (!AddVpnRoutes(config, routeLines, &added, out)) {
        UndoVpnStart(added);
        return;
    }
    // From Windows 8 on, the game adapter's interface metric is set to one. An adapter that is not
    // found, or has index 0, is skipped without failing.
    if (context_.os.IsWin8OrLater()) {
        GameAdapter adapter;
        if (FindGameAdapter(&adapter) && adapter.index > 0)
            context_.network.SetInterfaceMetricToOne(adapter.index);
    }
    if (FinishStart(2, lineId, started))
        StartMonitor(2, notify);
}

bool AccCore::AddVpnRoutes(const ServerConfig& config, const std::vector<std::string>& routeLines,
                           std::vector<MIB_IPFORWARDROW>* added, StartOutcome* out) {
    std::vector<MIB_IPFORWARDROW> table;
    switch (context_.network.ReadRoutes(&table)) {
    case RouteTableRead::SizeQueryFailed:
        out->Fail(207, L"无法获取本机路由信息,请尝试使用其他模式", L"Unable to get route info: 207");
        return false;
    case RouteTableRead::ReadFailed:
        VLOG_RAW(L"getIpForwardTable failed.\n");
        out->Fail(208, L"本机路由获取失败,请尝试使用其他模式", L"Route get failed: 208");
        return false;
    case RouteTableRead::Ok:
        break;
    }
    // An empty table fails with 209, because the new routes are copied from its first row.
    if (table.empty()) {
        out->Fail(209, L"本机路由获取为空,请尝试使用其他模式", L"Route get empty: 209");
        return false;
    }
    // A plan marked black adds no routes and still succeeds.
    const RoutePlan plan = ParseRouteLines(routeLines);
    if (plan.black)
        return true;

    GameAdapter adapter;
    if (!FindGameAdapter(&adapter) || adapter.address.empty()) {
        out->Fail(206, L"专用网络IP获取失败,请尝试使用其他模式", L"Private network IP get failed: 206");
        return false;
    }
    // Each route copies the system's first route and takes the VPN's address, interface and metric.
    MIB_IPFORWARDROW route = table.front();
    ULONG metric = route.dwForwardMetric1;
    ULONG interfaceMetric = 0;
    // The adapter's interface metric replaces the first route's metric when it can be read.
    if (context_.network.GetInterfaceMetric(adapter.index, &interfaceMetric))
        metric = interfaceMetric;
    // inet_addr gives the address in network byte order, as the route row holds it.
    const ULONG nextHop = ::inet_addr(adapter.address.c_str());
    for (const RouteEntry& entry : plan.routes) {
        DWORD result = ERROR_INVALID_PARAMETER; // a line whose addresses do not parse is refused like a bad route
        if (entry.valid) {
            route.dwForwardDest = entry.destination;
            route.dwForwardMask = entry.mask;
            route.dwForwardNextHop = nextHop;
            route.dwForwardIfIndex = adapter.index;
            route.dwForwardType = MIB_IPROUTE_TYPE_DIRECT;
            route.dwForwardProto = MIB_IPPROTO_NETMGMT;
            route.dwForwardMetric1 = metric;
            result = context_.network.AddRoute(route);
        }
        // A route that already exists counts as success but is not recorded in added, so an undo
        // does not delete it. Example: of three lines, one already present, one new and one
        // present again, only the new one is recorded.
        if (result == NO_ERROR || result == kRouteExists) {
            if (result == NO_ERROR)
                added->push_back(route);
            ::OutputDebugStringW(L"Gateway changed successfully\n");
            continue;
        }
        // The first failing line stops the loop with 210. Routes added before it stay in added for
        // the caller to undo.
        VLOG(L"Error=%d,szLine=[%s],dest=[%s],mask=[%s],index=%d,nexthop=[%s]", static_cast<int>(result),
             AnsiToWide(entry.line).c_str(), AnsiToWide(entry.destinationText).c_str(),
             AnsiToWide(entry.maskText).c_str(), static_cast<int>(adapter.index), AnsiToWide(adapter.address).c_str());
        out->Fail(210, L"核心信息导入失败,请尝试使用其他模式",
                  L"Core info import failed: 210,userid=[" + UserIdText() + L"],fileUrl=[" +
                      Utf8ToWide(config.routeUrl) + L"],fileMd5=[" + Utf8ToWide(config.routeMd5) + L"]");
        return false;
    }
    return true;
}

// Routes are deleted newest first and the delete results are ignored. Then the threads are
// signalled, the dialog closer is ended and the VPN is removed.
void AccCore::UndoVpnStart(const std::vector<MIB_IPFORWARDROW>& added) noexcept {
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        (void)context_.network.DeleteRoute(*it);
    SignalThreadsToEnd(true);
    EndCoreThread(&dialogCloser_, nullptr, nullptr);
    DeleteVpn();
}
