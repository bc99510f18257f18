#include "client/LineInfoShowWnd.h"

#include "engine/ThreadFunc.h"
#include "foundation/Log.h"
#include "service/DataManager.h"
#include "uilib/core/UIContainer.h"
#include "uilib/core/UILabel.h"
#include "uilib/core/UILinearLayout.h"
#include "uilib/core/UIOption.h"

using namespace SkinUI;

namespace {

// A refresh refetches the list only when the last fetch of this window began longer ago than this.
constexpr DWORD kRefetchIntervalMs = 30000;

// The columns match the heads of LineInfoShowWnd.xml; the mode column leaves room for the refresh button there.
constexpr int kModeColumnWidth = 80;
// Between a row's name and its ping column.
constexpr int kNameGap = 10;

constexpr wchar_t kModeOneText[] = L"模式一";
constexpr wchar_t kModeTwoText[] = L"模式二";
// A ping below zero is no time: the service could not measure the line.
constexpr wchar_t kUnknownPingText[] = L"未知";
// Said in place of the rows when the service offers no line.
constexpr wchar_t kNoLinesText[] = L"暂无可用线路";

CDataManager& Data() {
    return *GetWorkerServices().data;
}

// The mode a row's mode text names: 1, 2, or 0 for neither.
int ModeFromText(const CWideString& text) {
    if (text.FindText(kModeOneText) >= 0)
        return 1;
    if (text.FindText(kModeTwoText) >= 0)
        return 2;
    return 0;
}

// A white, left-aligned label of the row, fixedWidth x 50.
CLabelUI* AddRowLabel(CContainerUI& row, int fixedWidth, const std::wstring& text) {
    auto* label = new CLabelUI;
    row.Add(label);
    label->SetFixedWidth(fixedWidth);
    label->SetFixedHeight(50);
    label->SetText(text.c_str());
    label->SetTextColor(0xFFFFFFFF);
    label->SetAttribute(L"align", L"left");
    return label;
}

} // namespace

CLineInfoShowWnd::CLineInfoShowWnd(int currentLine, ResourceRef layout)
    : CModalClientWindow<LineWindowTarget>(layout), m_currentLine(currentLine) {}

CLineInfoShowWnd::~CLineInfoShowWnd() {
    EndWorkers();
}

void CLineInfoShowWnd::OnNotify(ControlNotification& notification) {
    if (notification.type == L"windowinit") {
        OnWindowInit();
    } else if (notification.type == L"click" && notification.sender != nullptr) {
        if (notification.sender->GetName() == L"close_btn") {
            QueueCall(&CLineInfoShowWnd::CloseWithResult, 0, 0);
        } else if (notification.sender == m_updateBtn) {
            if (Data().IsAccelerating())
                Tell(L"加速过程中不可进行此操作");
            else
                LoadLines(true);
        }
    } else if (notification.type == L"selectchanged" && notification.sender != nullptr &&
               notification.sender->GetName() == L"line_sel_opt") {
        OnLineSelected(notification.sender);
    }
}

void CLineInfoShowWnd::OnWindowInit() {
    CenterWindow();
    SetBusyVisible(false);
    LoadLines(false);
}

bool CLineInfoShowWnd::FindControls() {
    m_updateBtn = m_manager.FindControlByName(L"update_btn");
    m_lineListTile = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"line_list_tile"));
    m_initLoadingVer = m_manager.FindControlByName(L"init_loading_ver");
    return CheckLayoutControls(L"线路选择窗口", {{L"update_btn", m_updateBtn != nullptr, false},
                                               {L"line_list_tile", m_lineListTile != nullptr, true},
                                               {L"init_loading_ver", m_initLoadingVer != nullptr, false}});
}

void CLineInfoShowWnd::LoadLines(bool force) {
    SetBusyVisible(true);
    const bool empty = Data().GetLineList().empty();
    if (empty || (force && ::GetTickCount() - m_lastFetchTick > kRefetchIntervalMs)) {
        m_lastFetchTick = ::GetTickCount();
        if (m_threads.StartThread(&GetLinesThread, nullptr) == 0) {
            VLOG(L"线路列表线程启动失败：%lu", ::GetLastError());
            SetBusyVisible(false);
        }
        return;
    }
    QueueCall(&CLineInfoShowWnd::OnLinesLoaded, 0, 0);
}

void CLineInfoShowWnd::OnLinesLoaded(uintptr_t, uintptr_t) {
    SetBusyVisible(false);
    if (m_lineListTile == nullptr)
        return;
    m_lineListTile->RemoveAll();
    // The state object hands out a copy, so a worker rebuilding the list meanwhile cannot disturb the rows.
    std::wstring modeText;
    CControlUI* marked = nullptr;
    for (const LineItem& line : Data().GetLineList()) {
        // Only modes 1 and 2 exist; another mode keeps the text of the entry before it.
        if (line.mode == 1)
            modeText = kModeOneText;
        else if (line.mode == 2)
            modeText = kModeTwoText;
        CControlUI* selector = AddRow(line, modeText);
        // The first row, unless the current line has a row: then its last one (mode 2 when it has both).
        if (marked == nullptr || line.lineId == m_currentLine)
            marked = selector;
    }
    if (marked == nullptr)
        AddRowLabel(*m_lineListTile, 480, kNoLinesText)->SetAttribute(L"align", L"center");
    else if (auto* option = dynamic_cast<COptionUI*>(marked))
        option->SetSelected(true, false);
}

CControlUI* CLineInfoShowWnd::AddRow(const LineItem& line, const std::wstring& modeText) {
    // Each part joins the tree before it is set up, so the selector finds its option group's manager.
    auto* row = new CHorizontalLayoutUI;
    m_lineListTile->Add(row);
    row->SetTag(static_cast<UINT_PTR>(line.lineId));
    row->SetUserData(modeText.c_str());

    CLabelUI* name = AddRowLabel(*row, 160, line.name);
    name->SetPadding(RECT{50, 0, 0, 0});
    // A long name ends in "..." a little before the ping column; the whole name shows as the tip.
    name->SetTextPadding(RECT{0, 0, kNameGap, 0});
    name->SetAttribute(L"endellipsis", L"true");
    name->SetToolTip(line.name.c_str());

    CLabelUI* ping = AddRowLabel(*row, 130, line.ping < 0 ? kUnknownPingText : std::to_wstring(line.ping) + L"ms");
    ping->SetBkImage(L"file='bk/line_dely_bk.png' dest='0,15,20,35'");
    ping->SetTextPadding(RECT{20, 0, 0, 0});

    (void)AddRowLabel(*row, kModeColumnWidth, modeText);

    auto* selector = new COptionUI;
    row->Add(selector);
    selector->SetName(L"line_sel_opt");
    selector->SetTag(static_cast<UINT_PTR>(line.lineId));
    selector->SetUserData(modeText.c_str());
    selector->SetFixedWidth(480);
    selector->SetFixedHeight(50);
    // Laid over the whole row, so a click anywhere on it selects the row.
    selector->SetFloat(true);
    selector->SetSelectedBkColor(0x10FFFFFF);
    selector->SetSelectedImage(L"file='opt/line_sel_opt.png' dest='430,15,450,35'");
    selector->SetGroup(L"line_sel_group");
    return selector;
}

void CLineInfoShowWnd::OnLinesFailed(uintptr_t, uintptr_t b) {
    SetBusyVisible(false);
    TellQueuedText(b);
}

void CLineInfoShowWnd::OnLineSelected(CControlUI* selector) {
    const int lineId = static_cast<int>(selector->GetTag());
    const int mode = ModeFromText(selector->GetUserData());
    CDataManager& data = Data();
    if (!data.IsAccelerating()) {
        m_currentLine = lineId;
        data.SetSelectedLine(lineId);
        data.SetSelectedMode(mode);
        (void)QueueToWindow(&MainWindowTarget::OnLineChanged, static_cast<uintptr_t>(mode),
                            static_cast<uintptr_t>(lineId));
        return;
    }
    if (Ask(L"切换线路，将断开正在加速中的游戏连接，是否继续操作？")) {
        // The main window stops, then starts again on the line chosen here.
        (void)QueueToWindow(&MainWindowTarget::StopAcceleration, 1, CDataManager::kStopReasonUser);
        m_currentLine = lineId;
        data.SetSelectedLine(lineId);
        data.SetSelectedMode(mode);
        QueueCall(&CLineInfoShowWnd::CloseWithResult, 0, 0);
        return;
    }
    // Declined: the current line's first row is marked again, which unmarks the row just clicked.
    if (m_lineListTile == nullptr)
        return;
    for (int i = 0; i < m_lineListTile->GetCount(); ++i) {
        auto* row = dynamic_cast<CContainerUI*>(m_lineListTile->GetItemAt(i));
        if (row == nullptr || static_cast<int>(row->GetTag()) != m_currentLine)
            continue;
        if (auto* option = dynamic_cast<COptionUI*>(row->GetItemAt(3)))
            option->SetSelected(true, false);
        break;
    }
}

void CLineInfoShowWnd::SetBusyVisible(bool visible) {
    if (m_initLoadingVer != nullptr)
        m_initLoadingVer->SetVisible(visible);
}
