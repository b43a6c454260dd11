// ssScrollBar: a horizontal or vertical bar holding an integer position
// between a minimum and a maximum, made of three child buttons (decrement
// arrow, thumb, increment arrow) over a track. Every change is reported to
// the parent with ssMsgHScroll or ssMsgVScroll.
// ssListBox: a list of text rows with item data, sorted insertion, tabbed
// columns and its own vertical scroll bar.
#pragma once

#include "ui/ssControls.h"
#include "ui/ssItemList.h"

// Scroll bar style bits.
constexpr uint32_t ssSbVert = 0x0001;
constexpr uint32_t ssSbValueText = 0x0020;
constexpr uint32_t ssSbNoArrows = 0x0040;
constexpr uint32_t ssSbNoThumb = 0x0080;
// Extended style: spin mode (scroll bar and list box).
constexpr uint32_t ssSbSpin = 0x0200;

// List box style bits.
constexpr uint32_t ssLbsSort = 0x0002;
constexpr uint32_t ssLbsTabbed = 0x0080;

class ssScrollBar : public ssWindow {
public:
    bool Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect, const char16_t* text,
                uint32_t kind, uint32_t style, uint32_t exstyle, uint32_t id,
                uintptr_t user) override;
    int Draw(const ssRect& dirty) override;
    int SetTextColor(uint32_t rgb) override;
    int SetBackColor(uint32_t rgb) override;
    int SetTextColor3(uint32_t rgb) override;
    int SetBevelColors(const uint32_t rgb[5]) override;
    int Layout() override;
    int OnStylusMove(uint32_t keys, ssPoint point) override;
    int OnStylusDown(uint32_t keys, ssPoint point) override;
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    int Activate() override;

    int32_t GetPos() const { return m_Pos; }
    int32_t SetPos(int32_t position, bool redraw);
    void SetRange(int32_t minimum, int32_t maximum, bool redraw);
    void MeasureThumb();
    void UpdateThumb();

    uint8_t m_Vertical = 0;
    ssButton* m_Decrement = nullptr;
    ssButton* m_Thumb = nullptr;
    ssButton* m_Increment = nullptr;
    ssRect m_Track = {0, 0, 0, 0};
    int32_t m_Min = 0;
    int32_t m_Max = 0;
    int32_t m_Page = 10;
    int32_t m_Pos = 0;
    ssPoint m_Grab = {0, 0};
    int32_t m_ButtonSize = 0;
    int32_t m_ValueWidth = 0;
    int32_t m_MinButtonSize = 2;

private:
    void Report(uint32_t code);
    bool HasCapture() const { return m_Capture == this; }
};

class ssListBox : public ssWindow {
public:
    ssListBox();
    bool Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect, const char16_t* text,
                uint32_t kind, uint32_t style, uint32_t exstyle, uint32_t id,
                uintptr_t user) override;
    int Draw(const ssRect& dirty) override;
    int Layout() override;
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    int OnSetFocus(ssWindow* previous) override;
    int Activate() override;

    int AddString(const char16_t* text);
    int GetCount() const { return m_Items.Count(); }
    int ResetContent();
    int SetItemData(int index, uint32_t data) { return m_Items.SetData(index, data); }
    // 0 for a row that does not exist.
    uint32_t GetItemData(int index) const { return m_Items.Data(index); }
    const char16_t* GetItemText(int index) const { return m_Items.Text(index); }
    int SetCurSel(int index);
    int GetCurSel() const { return m_Sel; }
    void SetTabStops(int n, const int32_t* stops);
    void SetSortStart(int n) { m_SortStart = n; }
    void SetTextMargins(int x, int y)
    {
        m_Margin = {x, y};
        Layout();
    }
    // Gives the list the keys (the screen's arrows move its selection)
    // until it lets them go at an end, on Enter or on '9'.
    void TakeKeys() { SetCapture(this); }
    int OnKillFocus() override;

    ssScrollBar* m_Scroll = nullptr;
    ssItemList m_Items;
    int32_t m_RowHeight = 0;
    int32_t m_VisibleRows = 0;
    int32_t m_TopRow = 0;
    int32_t m_Sel = -1;
    int32_t m_TabStops[ssTabStopCount] = {};
    int32_t m_SortStart = 0;
    ssPoint m_Margin = {16, 8};

private:
    void SyncScrollVisibility();
    int MaxTopRow() const;
    void SyncRange();
    void ScrollTo(int top);
    void ShowSelection();
    void KeyUp(uint32_t key, uintptr_t lParam);
};
