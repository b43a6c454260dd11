// ssSelector: the option picker of the menu screens. One line holding a
// caption (the window's text) and the current item of a list of strings;
// while focused, arrows left and right of the value show that a previous or
// next item exists. Left and right keys or taps on the arrows step through
// the items without wrapping.
#pragma once

#include "ui/ssControls.h"
#include "ui/ssItemList.h"

// Extended style: the window's image is drawn behind the caption while focused.
constexpr uint32_t ssSelFocusImage = 0x0200;

class ssSelector : public ssWindow {
public:
    ssSelector();
    bool Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect, const char16_t* text,
                uint32_t kind, uint32_t style, uint32_t exstyle, uint32_t id,
                uintptr_t user) override;
    int Draw(const ssRect& dirty) override;
    int Layout() override;
    int OnStylusDown(uint32_t keys, ssPoint point) override;
    int OnStylusUp(uint32_t keys, ssPoint point) override;
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    int OnSetFocus(ssWindow* previous) override;
    int OnKillFocus() override;
    int Activate() override;

    int AddString(const char16_t* text);
    int ResetContent();
    int GetCount() const { return m_Items.Count(); }
    int SetItemData(int index, uint32_t data) { return m_Items.SetData(index, data); }
    uint32_t GetItemData(int index) const { return m_Items.Data(index); }
    const char16_t* GetItemText(int index) const { return m_Items.Text(index); }
    int SetCurSel(int index);
    int GetCurSel() const { return m_Current; }
    void SetSortStart(int n) { m_SortStart = n; }
    void SetValueOffset(int x, int y) { m_ValueOffset = {x, y}; }
    void StepNext(uintptr_t lParam);
    void StepPrev(uintptr_t lParam);

    ssItemList m_Items;
    int32_t m_Current = 0;
    int32_t m_TabStops[ssTabStopCount] = {};
    int32_t m_SortStart = 0;
    ssPoint m_ValueOffset = {32, 0};
    ssPoint m_ValuePos = {0, 0};
    uint32_t m_ValueColors[3] = {};
    ssRect m_LeftArrow = {0, 0, 0, 0};
    ssRect m_RightArrow = {0, 0, 0, 0};
};
