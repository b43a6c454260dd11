/*
 * Builds a full-screen credits dialog and lays its lines out in two columns. Create adds a frame
 * picture and a title, then, for each of the ten kCredits entries, a role label and one static for
 * each non-null name, and records every one in m_Lines with its column and whether it is a role.
 * LayOutColumns then measures those lines and sets their tops and heights, so it can only run once
 * all of them exist. The small print and the Back label and picture come last, and a click on the
 * Back picture (id 4) ends the dialog.
 */
#include "app/cqDlgCredits.h"

#include <algorithm>

#include "gfx/ssDisplay.h"
#include "app/cqScreenKit.h"

namespace {

const uint32_t* const kBevels = cqScreenBevels;

// One role: its label and one or two names, each on a line of its own.
struct Credit {
    const char16_t* role;
    const char16_t* names[2];
    uint32_t colour;
};

// Two columns of five roles between the title and the small print.
const Credit kCredits[10] = {
    {u"Game Design", {u"Rowan Ashdown", u"Pia Calloway"}, 0xFFFF00},
    {u"Programming", {u"Tobias Wrenfield", u"Marta Quill"}, 0x00FF00},
    {u"Physics", {u"Idris Penhallow", nullptr}, 0xFFFF00},
    {u"Computer Players", {u"Lena Broadmoor", nullptr}, 0x00FF00},
    {u"Graphics Engine", {u"Tobias Wrenfield", nullptr}, 0xFFFF00},
    {u"Art", {u"Sofie Marchetti", u"Greer Halloran"}, 0x00FF00},
    {u"Rooms and Tables", {u"Anselm Dunmore", nullptr}, 0xFFFF00},
    {u"Music and Sound", {u"Caspar Evenlode", nullptr}, 0x00FF00},
    {u"Testing", {u"Nadia Fairweather", u"Owen Thackery"}, 0xFFFF00},
    {u"Producer", {u"Hollis Greaves", nullptr}, 0x00FF00},
};

// Converts a fraction into the 1/65536 units that the control rectangles use, rounding to nearest.
// For example, Frac(0.05) is 3276.8 + 0.5, truncated to 3277, and Frac(0.45) is 29491.
int32_t Frac(double v) { return static_cast<int32_t>(v * 65536.0 + 0.5); }

}  // namespace

bool cqDlgCredits::Create(ssDisplay* display, ssInput* input)
{
    const cqDialogRow dialog = {cqDlgCreditsId, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, 0x200000, 0xFFFFFF,
                                0, 0, u"Small Fonts7", u"Tarrowick.tga", kBevels};
    if (!cqCreateDialog(*this, display, input, dialog))
        return false;
    const cqControlRow frame[] = {
        {ssKindPicture, 0, u"Test Picture", {1024, 546, 64307, 54886}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindStatic, 0, u"Game Credits", {21913, 2184, 48742, 6553}, 0x10000001, 0x200020, 0x00FF00, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
    };
    if (!cqAddControls(*this, display, frame))
        return false;
    // Entries 0-4 go to column 0 at 0.05 across and entries 5-9 to column 1 at 0.55. Each role
    // spans 0.40 of the width, and its names sit 0.03 further in.
    for (int i = 0; i < 10; ++i) {
        // Placed across their column here; LayOutColumns sets the heights.
        const double left = i < 5 ? 0.05 : 0.55;
        const cqControlRow role[] = {
            {ssKindStatic, 0, kCredits[i].role, {Frac(left), 0, Frac(left + 0.40), Frac(0.05)}, 0x1000000C, 0x200020,
             0xFFFFFF, 0, 0, u"Cornerstone8", nullptr, kBevels},
        };
        if (!cqAddControls(*this, display, role))
            return false;
        // The last child is taken to be the control just added. Recording lines in creation order
        // keeps each role ahead of its names, which LayOutColumns relies on when it puts the extra
        // gap above a role.
        m_Lines.push_back({i < 5 ? 0 : 1, true, Child(ChildCount() - 1)});
        for (const char16_t* name : kCredits[i].names) {
            if (name == nullptr)
                continue;
            const cqControlRow line[] = {
                {ssKindStatic, 0, name, {Frac(left + 0.03), 0, Frac(left + 0.43), Frac(0.05)}, 0x1000000C, 0x20,
                 kCredits[i].colour, 0, 0, u"Small Fonts7", nullptr, kBevels},
            };
            if (!cqAddControls(*this, display, line))
                return false;
            m_Lines.push_back({i < 5 ? 0 : 1, false, Child(ChildCount() - 1)});
        }
    }
    // Runs before the bottom row exists, so m_Lines holds only the column lines.
    LayOutColumns();
    const cqControlRow bottom[] = {
        {ssKindStatic, 0, u"Cuestria  (c) Brontal Games.  All rights reserved.", {Frac(0.05), Frac(0.775), Frac(0.95),
         Frac(0.83)}, 0x10000001, 0x20, 0xC8C8C8, 0, 0, u"Tahoma8", nullptr, kBevels},
        {ssKindStatic, 5, u"Back", {52428, 59528, 62259, 63897}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
         nullptr, kBevels},
        {ssKindPicture, 4, u"Test Picture", {45465, 57890, 50380, 64443}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
         u"Cornerstone12", u"Back.tga", kBevels},
    };
    return cqAddControls(*this, display, bottom);
}

void cqDlgCredits::LayOutColumns()
{
    // Every line takes the height its text needs (descenders and the shadow
    // included); the five roles of a column share the space left between
    // the title and the small print evenly.
    const int height = m_Display->m_VHeight;
    // top is one pixel below a tenth of the height, about where the title's rectangle ends (6553
    // of 65536). bottom is where the small print's rectangle starts, Frac(0.775).
    const int top = static_cast<int>(0.1 * height) + 1, bottom = static_cast<int>(0.775 * height);
    for (int column = 0; column < 2; ++column) {
        int used = 0, roles = 0;
        for (const Line& l : m_Lines) {
            if (l.column != column)
                continue;
            int tw = 0, th = 0;
            l.window->Measure(l.window->Text(), tw, th);
            used += th + 1;
            roles += l.role ? 1 : 0;
        }
        // Column 0 has five roles and six names, so eleven lines. At a height of 320, top is 33
        // and bottom 248, leaving 215. With 12-pixel text each line takes 13, so used is 143 and
        // spare is 72 / 5 = 14. y then starts at 33 + 7 = 40. If the lines overflow, spare is 0
        // and they just stack down from top.
        const int spare = roles > 0 ? std::max(0, bottom - top - used) / roles : 0;
        int y = top + spare / 2;
        bool first = true;
        for (const Line& l : m_Lines) {
            if (l.column != column)
                continue;
            // The first role gets only the half gap added before the loop; each later role starts
            // a full spare below the line before it.
            if (l.role && !first)
                y += spare;
            first = false;
            int tw = 0, th = 0;
            l.window->Measure(l.window->Text(), tw, th);
            ssWindow* w = l.window;
            // Keeps the line's left and width and sets only its top and a height of the text plus
            // one.
            w->Move(w->m_Rect.left, y, w->m_Rect.right - w->m_Rect.left, th + 1, false);
            w->Layout();
            y += th + 1;
        }
    }
}

intptr_t cqDlgCredits::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // Only id 4, the Back picture, is handled; its label has id 5 and gets no case here.
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == 4) {
        OnBack();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgCredits::OnInitDialog() { SetSoftKeyButtons(4, 4); }
void cqDlgCredits::OnBack() { EndDialog(ssResultOK); }
