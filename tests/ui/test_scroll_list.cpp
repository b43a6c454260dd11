// Scroll bars and list boxes by arrow, page, drag, keys and taps; the list
// box with 0, 1 and 500 rows.
#include "tests/ui/UiTestKit.h"
#include "ui/ssScrollBar.h"

using namespace uitest;

namespace {

ssScrollBar* MakeBar(ssWindow* parent, ssDisplay* d, const ssRect& r, uint32_t style, uint32_t id = 30)
{
    auto* bar = new ssScrollBar;
    bar->Create(d, parent, r, u"", ssKindScrollBar, ssStyleVisible | style, 0, id, 0);
    return bar;
}

std::vector<Note> Scrolls(const RecordingDialog& d)
{
    std::vector<Note> out;
    for (const Note& n : d.notes)
        if (n.message == ssMsgHScroll || n.message == ssMsgVScroll)
            out.push_back(n);
    return out;
}

Note HS(uint32_t pos, uint32_t code) { return {ssMsgHScroll, pos, code, 0}; }
Note VS(uint32_t pos, uint32_t code) { return {ssMsgVScroll, pos, code, 0}; }

}  // namespace

TEST_F(Ui, ValueBarThumbArrowsPagesAndDrag)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = PushPlain();
    ssScrollBar* bar = MakeBar(dlg, display.get(), Px(20, 100, 300, 120), ssSbValueText);
    man->PushDialog(dlg, 0);
    bar->SetRange(0, 150, false);
    int zw = 0, zh = 0;
    bar->Measure(u"0", zw, zh);
    EXPECT_EQ(bar->m_ValueWidth, 4 * zw + 12);
    EXPECT_EQ(bar->m_Thumb->Width(), 4 * zw + 12);
    EXPECT_EQ(bar->m_Page, 15);

    const int b = bar->m_ButtonSize;
    dlg->notes.clear();
    TapWindow(bar->m_Decrement);    // at the minimum: nothing
    TapWindow(bar->m_Increment);
    TapWindow(bar->m_Increment);
    TapWindow(bar->m_Decrement);
    const int y = Centre(bar).y;
    Tap(bar->m_Screen.right - b - 2, y);    // the track right of the thumb
    Tap(bar->m_Screen.left + b + 1, y);     // left of it
    EXPECT_EQ(Scrolls(*dlg), (std::vector<Note>{HS(1, 1), HS(2, 1), HS(1, 0), HS(16, 3), HS(1, 2)}));

    // Drag the thumb far past its right limit, then back to the left one.
    dlg->notes.clear();
    const ssPoint t = Centre(bar->m_Thumb);
    Down(t.x, t.y);
    MoveTo(t.x + 400, t.y);
    EXPECT_EQ(bar->GetPos(), 150);
    MoveTo(0, t.y + 30);
    EXPECT_EQ(bar->GetPos(), 0);
    MoveTo(t.x + 400, t.y);
    Up(t.x + 400, t.y + 50);   // lifted off the bar: the drag still ends
    EXPECT_EQ(Scrolls(*dlg), (std::vector<Note>{HS(150, 5), HS(0, 5), HS(150, 5), HS(150, 4)}));
    EXPECT_EQ(dlg->m_Capture, nullptr);
    EXPECT_EQ(bar->m_Thumb->m_Pressed, 0u);

    // Keys once the bar holds the capture.
    dlg->m_FocusChild = bar;
    dlg->notes.clear();
    Press(ssKeyEnter);
    EXPECT_EQ(dlg->m_Capture, bar);
    Press(ssKeyRight);
    Press(ssKeyLeft);
    Press(ssKeyLeft);
    Press(ssKeyUp);
    Press(ssKeyEnter);
    EXPECT_EQ(dlg->m_Capture, nullptr);
    EXPECT_EQ(Scrolls(*dlg), (std::vector<Note>{HS(149, 0), HS(148, 0)}));
}

TEST_F(Ui, PagingOnATenStepBarMovesByOne)
{
    RecordingDialog* dlg = PushPlain();
    ssScrollBar* bar = MakeBar(dlg, display.get(), Px(280, 20, 300, 220), ssSbVert);
    man->PushDialog(dlg, 0);
    bar->SetRange(0, 9, false);
    EXPECT_EQ(bar->m_Page, 1);
    for (int i = 1; i <= 3; ++i) {
        Tap(Centre(bar).x, bar->m_Screen.bottom - bar->m_ButtonSize - 2);
        EXPECT_EQ(bar->GetPos(), i);
    }
    EXPECT_EQ(Scrolls(*dlg), (std::vector<Note>{VS(1, 3), VS(2, 3), VS(3, 3)}));
}

TEST_F(Ui, AnEmptyRangeAndAShortBarNeverDivideByZero)
{
    RecordingDialog* dlg = PushPlain();
    ssScrollBar* bar = MakeBar(dlg, display.get(), Px(280, 20, 300, 220), ssSbVert);
    // Shorter than three buttons: nowhere to drag.
    ssScrollBar* stub = MakeBar(dlg, display.get(), Px(10, 20, 30, 42), ssSbVert, 31);
    man->PushDialog(dlg, 0);
    bar->SetRange(0, 0, false);
    bar->SetPos(0, true);
    const ssPoint t = Centre(bar->m_Thumb);
    Down(t.x, t.y);
    MoveTo(t.x, t.y + 100);
    Up(t.x, t.y + 100);
    EXPECT_EQ(bar->GetPos(), 0);
    stub->SetRange(0, 5, false);
    const ssPoint s = Centre(stub->m_Thumb);
    Down(s.x, s.y);
    MoveTo(s.x, s.y + 100);
    Up(s.x, s.y + 100);
    EXPECT_EQ(stub->GetPos(), 0);
}

TEST_F(Ui, SortedInsertionKeepsTheLeadingRows)
{
    ssDialog dlg;
    dlg.Create(display.get(), nullptr, Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 1, 0);
    auto* list = new ssListBox;
    list->Create(display.get(), &dlg, Px(10, 10, 200, 200), u"", ssKindListBox,
                 ssStyleVisible | ssLbsSort, 0, 5, 0);
    list->SetSortStart(1);
    for (const char16_t* t : {u"b", u"a", u"c", u"B", u"aa", u"a"})
        list->AddString(t);
    const std::vector<std::u16string> expected = {u"b", u"B", u"a", u"a", u"aa", u"c"};
    ASSERT_EQ(list->GetCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::u16string(list->GetItemText(i)), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(list->SetItemData(6, 1), -1);
    EXPECT_EQ(list->SetItemData(5, 77), 0);
    EXPECT_EQ(list->GetItemData(5), 77u);
}

TEST_F(Ui, ListKeysAtTheEndsWithAndWithoutLinks)
{
    RecordingDialog* dlg = PushPlain();
    auto* above = new ssButton;
    above->Create(display.get(), dlg, Px(10, 0, 100, 8), u"", ssKindButton, ssStyleVisible, 0, 1, 0);
    auto* list = new ssListBox;
    list->Create(display.get(), dlg, Px(10, 10, 300, 200), u"", ssKindListBox, ssStyleVisible, 0, 5, 0);
    for (const char16_t* t : {u"one", u"two", u"three"})
        list->AddString(t);
    list->m_Up = above;
    list->SetCurSel(0);
    man->PushDialog(dlg, 0);
    dlg->m_FocusChild->OnKillFocus();
    dlg->m_FocusChild = list;
    Press(ssKeyEnter);      // takes the capture
    ASSERT_EQ(dlg->m_Capture, list);
    dlg->notes.clear();
    Press(ssKeyUp);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(5, ssNotifyListLeave, ssKeyUp), Cmd(5, ssNotifySelChange)}));
    EXPECT_EQ(dlg->m_Capture, nullptr);
    Press(ssKeyEnter);
    Press(ssKeyDown);
    Press(ssKeyDown);
    EXPECT_EQ(list->GetCurSel(), 2);
    dlg->notes.clear();
    Press(ssKeyDown);       // the last row, no down link: feedback only
    EXPECT_TRUE(dlg->notes.empty());
    EXPECT_EQ(dlg->m_Capture, list);
    Press(ssKeyBack);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(5, ssNotifyListLeave, ssKeyBack)}));

    // Emptied, nothing is selected, and Up stays at nothing.
    list->ResetContent();
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(list->GetItemData(list->GetCurSel()), 0u);
    list->m_Up = nullptr;
    Press(ssKeyEnter);
    Press(ssKeyUp);
    EXPECT_EQ(list->GetCurSel(), -1);
    Press(ssKeyDown);
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(Ui, ListOfZeroOneAndFiveHundredRowsByStylusAndKeys)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    for (int rows : {0, 1, 500}) {
        SCOPED_TRACE(rows);
        RecordingDialog* dlg = PushPlain();
        auto* list = new ssListBox;
        list->Create(display.get(), dlg, Px(20, 20, 300, 220), u"", ssKindListBox,
                     ssStyleVisible | ssStyleBorder, 0, 5, 0);
        list->SetFontByName(u"Tahoma8", u"ui", u"res.ark");
        const int32_t stops[2] = {80, 160};
        list->SetTabStops(2, stops);
        for (int i = 0; i < rows; ++i) {
            char16_t text[64];
            Format(text, 64, u"Row %d\t%d\t$%d\tmore\tcolumns\t", i, i * 7, i * 100);
            list->AddString(text);
        }
        list->Layout();
        man->PushDialog(dlg, 0);
        int w = 0, h = 0;
        Paint(w, h);
        ASSERT_GT(list->m_VisibleRows, 0);
        EXPECT_EQ(list->m_Scroll->IsVisible(), rows > list->m_VisibleRows);

        // A tap on each visible row selects it; taps below the rows do not.
        for (int r = 0; r < list->m_VisibleRows + 2; ++r) {
            const int y = list->m_Screen.top + list->m_Inset.y + 4 + r * list->m_RowHeight +
                          list->m_RowHeight / 2;
            if (y >= list->m_Screen.bottom)
                break;
            Tap(list->m_Screen.left + 30, y);
            EXPECT_EQ(list->GetCurSel(), r < rows ? r : std::min(rows, list->m_VisibleRows) - 1);
        }
        // Keys: down past the end, then up past the top.
        dlg->m_FocusChild = list;
        Press(ssKeyEnter);
        for (int i = 0; i < rows + 5; ++i)
            Press(ssKeyDown);
        EXPECT_EQ(list->GetCurSel(), rows - 1);
        if (rows > 0) {
            EXPECT_LE(list->m_TopRow, list->GetCurSel());
            EXPECT_GT(list->m_TopRow + list->m_VisibleRows, list->GetCurSel());
        }
        Paint(w, h);
        for (int i = 0; i < rows + 5; ++i)
            Press(ssKeyUp);
        EXPECT_EQ(list->GetCurSel(), rows > 0 ? 0 : -1);
        EXPECT_EQ(list->m_TopRow, 0);
        Press(ssKeyEnter);
        EXPECT_EQ(dlg->m_Capture, nullptr);
        // The scroll bar: arrows, pages and a drag to the end.
        if (list->m_Scroll->IsVisible()) {
            ssScrollBar* bar = list->m_Scroll;
            TapWindow(bar->m_Increment);
            EXPECT_EQ(list->m_TopRow, 1);
            Tap(Centre(bar).x, bar->m_Screen.bottom - bar->m_ButtonSize - 2);
            EXPECT_EQ(list->m_TopRow, 1 + bar->m_Page);
            const ssPoint t = Centre(bar->m_Thumb);
            Down(t.x, t.y);
            MoveTo(t.x, t.y + 1000);
            Up(t.x, t.y + 1000);
            // The end of the bar shows the last full page.
            EXPECT_EQ(list->m_TopRow, rows - list->m_VisibleRows);
            Paint(w, h);
            Tap(list->m_Screen.left + 30, list->m_Screen.top + list->m_Inset.y + 4 + list->m_RowHeight / 2);
            EXPECT_EQ(list->GetCurSel(), rows - list->m_VisibleRows);
        }
        Paint(w, h);
        man->PopAll();
        Event(ssMsgNone, 0, 0);
    }
}

TEST_F(Ui, ValueBarWithoutArrowsDragsAndPagesOverItsWholeLength)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = PushPlain();
    ssScrollBar* bar = MakeBar(dlg, display.get(), Px(20, 100, 300, 116), ssSbValueText | ssSbNoArrows);
    man->PushDialog(dlg, 0);
    bar->SetRange(0, 20, false);
    EXPECT_EQ(bar->m_Decrement, nullptr);
    EXPECT_EQ(bar->m_ButtonSize, 0);
    EXPECT_EQ(bar->m_Track, (ssRect{0, 0, bar->Width(), bar->Height()}));
    const ssPoint t = Centre(bar->m_Thumb);
    Down(t.x, t.y);
    MoveTo(319, t.y);
    EXPECT_EQ(bar->GetPos(), 20);
    MoveTo(0, t.y);
    EXPECT_EQ(bar->GetPos(), 0);
    Up(0, t.y);
    Tap(bar->m_Screen.right - 2, t.y);
    EXPECT_EQ(bar->GetPos(), 2);
    EXPECT_EQ(Scrolls(*dlg), (std::vector<Note>{HS(20, 5), HS(0, 5), HS(0, 4), HS(2, 3)}));
}

namespace {

// A focused list of 20 rows in a box of a few, holding the keys.
ssListBox* KeyedList(Ui& ui, RecordingDialog* dlg, ssDisplay* d)
{
    (void)ui;
    auto* list = new ssListBox;
    list->Create(d, dlg, Px(20, 20, 300, 120), u"", ssKindListBox, ssStyleVisible | ssStyleBorder, 0, 5, 0);
    list->SetFontByName(u"Tahoma8", u"ui", u"res.ark");
    for (int i = 0; i < 20; ++i) {
        char16_t text[16];
        Format(text, 16, u"Row %02d", i);
        list->AddString(text);
    }
    list->Layout();
    list->SetCurSel(0);
    return list;
}

// Every row the list shows lies whole inside its box, and the selection is
// one of them.
void ExpectSelectionShown(const ssListBox& list)
{
    EXPECT_GE(list.m_TopRow, 0);
    EXPECT_LE(list.m_TopRow + list.m_VisibleRows, list.GetCount()) << "rows left blank at the end";
    EXPECT_GE(list.GetCurSel(), list.m_TopRow);
    EXPECT_LT(list.GetCurSel(), list.m_TopRow + list.m_VisibleRows);
    EXPECT_EQ(list.m_Scroll->GetPos(), list.m_TopRow) << "the thumb follows the view";
}

}  // namespace

TEST_F(Ui, ListKeysAfterTheScrollBarMovedTheView)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = PushPlain();
    ssListBox* list = KeyedList(*this, dlg, display.get());
    man->PushDialog(dlg, 0);
    ASSERT_EQ(dlg->m_FocusChild, list);
    ASSERT_GT(list->m_VisibleRows, 1);
    ASSERT_LT(list->m_VisibleRows, 20);
    ssScrollBar* bar = list->m_Scroll;

    // The thumb dragged to the bottom, then Enter (the keys) and Down.
    const ssPoint t = Centre(bar->m_Thumb);
    Down(t.x, t.y);
    MoveTo(t.x, t.y + 1000);
    Up(t.x, t.y + 1000);
    EXPECT_EQ(list->m_TopRow, 20 - list->m_VisibleRows);
    Press(ssKeyEnter);
    ASSERT_EQ(dlg->m_Capture, list);
    Press(ssKeyDown);
    EXPECT_EQ(list->GetCurSel(), 1);
    ExpectSelectionShown(*list);

    // The first row selected, the view scrolled down by the arrow: Up keeps
    // the first row and brings it back into view.
    list->SetCurSel(0);
    TapWindow(bar->m_Increment);
    TapWindow(bar->m_Increment);
    EXPECT_EQ(list->m_TopRow, 2);
    Press(ssKeyUp);
    EXPECT_EQ(list->GetCurSel(), 0);
    ExpectSelectionShown(*list);
    int w = 0, h = 0;
    Paint(w, h);
    Tap(list->m_Screen.left + 30, list->m_Screen.top + list->m_Inset.y + list->m_Margin.y + list->m_RowHeight +
                                      list->m_RowHeight / 2);
    EXPECT_EQ(list->GetCurSel(), 1) << "a tap on the second row shown";

    // Keyed to the end, the thumb is at the end: a tap on the down arrow
    // leaves the view there instead of jumping back to the top.
    for (int i = 0; i < 25; ++i)
        Press(ssKeyDown);
    EXPECT_EQ(list->GetCurSel(), 19);
    ExpectSelectionShown(*list);
    TapWindow(bar->m_Increment);
    EXPECT_EQ(list->m_TopRow, 20 - list->m_VisibleRows);
    TapWindow(bar->m_Decrement);
    EXPECT_EQ(list->m_TopRow, 19 - list->m_VisibleRows);
}

// A focused list draws its scroll bar focused: the track stippled in the
// highlight bevel colour, else in the light one. A tap on a row keeps the
// list, and so its bar, focused; once the bar itself took a tap, a tap on a
// row takes the focus from the bar to the rows, and the bar's look with it.
TEST_F(Ui, TheScrollBarsFocusedLookAfterARowIsTapped)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = PushPlain();
    auto* list = new ssListBox;
    list->Create(display.get(), dlg, Px(20, 20, 300, 180), u"", ssKindListBox, ssStyleVisible | ssStyleBorder,
                 ssExInitialFocus, 5, 0);
    list->SetFontByName(u"Tahoma8", u"ui", u"res.ark");
    for (int i = 0; i < 30; ++i) {
        char16_t text[32];
        Format(text, 32, u"Row %d", i);
        list->AddString(text);
    }
    list->Layout();
    auto* other = new ssButton;
    other->Create(display.get(), dlg, Px(20, 200, 120, 230), u"Other", ssKindButton, ssStyleVisible, 0, 6, 0);
    ssScrollBar* bar = list->m_Scroll;
    // Highlight red, light green: the track's stipple tells them apart.
    const uint32_t bevels[5] = {0xFF0000, 0x00FF00, 0x808080, 0x404040, 0x202020};
    bar->SetBevelColors(bevels);
    man->PushDialog(dlg, 0);
    ASSERT_EQ(dlg->m_FocusChild, list);
    ASSERT_TRUE(bar->IsVisible());

    const auto tapRow = [&](int row) {
        Tap(list->m_Screen.left + 30,
            list->m_Screen.top + list->m_Inset.y + list->m_Margin.y + row * list->m_RowHeight + list->m_RowHeight / 2);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool barFocused;
    };
    const Step steps[] = {
        {"the list focused", [] {}, true},
        {"a row tapped", [&] { tapRow(2); }, true},
        {"the bar's arrow tapped", [&] { TapWindow(bar->m_Increment); }, true},
        {"a row tapped after the bar", [&] { tapRow(3); }, false},
        {"another control tapped", [&] { TapWindow(other); }, false},
        {"a row tapped from the other control", [&] { tapRow(1); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(bar->m_Focused, s.barFocused ? 1 : 0);
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = Paint(w, h);
        // The track between the thumb and the lower arrow.
        int red = 0, green = 0;
        for (int y = bar->m_Thumb->m_Screen.bottom + 1; y < bar->m_Increment->m_Screen.top - 1; ++y)
            for (int x = bar->m_Screen.left + 1; x < bar->m_Screen.right - 1; ++x) {
                const uint32_t p = pic[static_cast<size_t>(y) * w + x];
                const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                red += r > 200 && g < 60 && b < 60;
                green += g > 200 && r < 60 && b < 60;
            }
        EXPECT_GT(s.barFocused ? red : green, 20);
        EXPECT_EQ(s.barFocused ? green : red, 0);
    }
    EXPECT_EQ(list->GetCurSel(), list->m_TopRow + 1) << "the last tap chose its row";
}
