#pragma once
// The date label (layout tag "DateTime"): shows a date as "yyyy-mm-dd" and lets the user change it with the
// system's date picker, which opens exactly over the control when it is clicked or focused. Losing the focus takes
// the picked date, Delete or Backspace clears the text, Escape changes nothing. No notification is sent: a window
// reads the text (or the kept date) when it needs it.

#include "uilib/controls/NativeChildHost.h"

namespace SkinUI {

class CDateTimeWnd;

// How the open picker ends.
enum DateTimeUpdateState : int {
    DateTimeOpen = 0,
    DateTimeTaken = 1,
    DateTimeCleared = 2,
    DateTimeCancelled = 3,
};

class CDateTimeUI : public CNativeHostUI {
public:
    // Today's date, shown.
    CDateTimeUI();

    const wchar_t* GetTypeName() const override { return L"DateTime"; }
    void OnEvent(ControlEvent& event) override;

    // The kept date: the last one picked (the text may have been cleared since).
    const SYSTEMTIME& GetDate() const { return m_date; }
    // Taken: the text shows the kept date; cleared: the text becomes empty; otherwise nothing.
    void UpdateText();

private:
    friend class CDateTimeWnd;

    // Makes the picker when there is none; false when it cannot be created.
    bool MakePicker();
    // Puts the picker over the control with the kept date and gives it the focus.
    void ShowPicker();

    SYSTEMTIME m_date = {};
    int m_updateState = DateTimeOpen;
};

} // namespace SkinUI
