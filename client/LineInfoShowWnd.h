#pragma once
// The line selection window: one row per line and mode of the service's line list, fetched by a worker when there
// is none yet. A choice goes to the state object and to the main window through its call queue; a choice made
// while accelerating asks first and then has the main window stop and restart on the new line. The modal result
// is always 0: the choice never travels through it.

#include "client/ModalClientWindow.h"
#include "engine/WindowTargets.h"
#include "service/ServiceTypes.h"

#include <string>

namespace SkinUI {
class CContainerUI;
class CControlUI;
} // namespace SkinUI

class CLineInfoShowWnd : public CModalClientWindow<LineWindowTarget> {
public:
    // currentLine: the line id the main window shows; layout: the skin's "LineInfoShowWnd.xml", or a layout text.
    explicit CLineInfoShowWnd(int currentLine, SkinUI::ResourceRef layout = L"LineInfoShowWnd.xml");
    // Ends the window's workers first: they work on its members.
    ~CLineInfoShowWnd() override;

    const wchar_t* GetWindowClass() const override { return L"CLineInfoShowWnd"; }
    void OnNotify(SkinUI::ControlNotification& notification) override;

    // LineWindowTarget: the line-list worker's results, and the window's own redraw from the cached list.
    void OnLinesLoaded(uintptr_t a, uintptr_t b) override;
    void OnLinesFailed(uintptr_t a, uintptr_t b) override;

    // The line id that counts as chosen.
    int GetCurrentLine() const { return m_currentLine; }

protected:
    // Without the tile of the rows the window cannot work.
    bool FindControls() override;

private:
    void OnWindowInit();
    // Fetches the list when it is empty, or when force is set and the last fetch began over 30 s ago; otherwise
    // redraws the cached list.
    void LoadLines(bool force);
    void OnLineSelected(SkinUI::CControlUI* selector);
    // Adds the row of one list entry; returns its selector.
    SkinUI::CControlUI* AddRow(const LineItem& line, const std::wstring& modeText);
    void SetBusyVisible(bool visible);

    DWORD m_lastFetchTick = 0;
    int m_currentLine;

    SkinUI::CControlUI* m_updateBtn = nullptr;
    SkinUI::CContainerUI* m_lineListTile = nullptr;
    SkinUI::CControlUI* m_initLoadingVer = nullptr;
};
