#include "app/cqDlgCredits.h"

#include "app/cqScreenKit.h"

namespace {

const uint32_t* const kBevels = cqScreenBevels;

// One role: its label and up to two lines of names.
struct Credit {
    const char16_t* role;
    const char16_t* names;
    uint32_t colour;
};

// Two columns of five roles, rows from 0.09 to 0.84 of the height.
const Credit kCredits[10] = {
    {u"Game Design", u"Rowan Ashdown\nPia Calloway", 0xFFFF00},
    {u"Programming", u"Tobias Wrenfield\nMarta Quill", 0x00FF00},
    {u"Physics", u"Idris Penhallow", 0xFFFF00},
    {u"Computer Players", u"Lena Broadmoor", 0x00FF00},
    {u"Graphics Engine", u"Tobias Wrenfield", 0xFFFF00},
    {u"Art", u"Sofie Marchetti\nGreer Halloran", 0x00FF00},
    {u"Rooms and Tables", u"Anselm Dunmore", 0xFFFF00},
    {u"Music and Sound", u"Caspar Evenlode", 0x00FF00},
    {u"Testing", u"Nadia Fairweather\nOwen Thackery", 0xFFFF00},
    {u"Producer", u"Hollis Greaves", 0x00FF00},
};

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
    for (int i = 0; i < 10; ++i) {
        const double left = i < 5 ? 0.05 : 0.55;
        const double top = 0.09 + 0.135 * (i % 5);
        const cqControlRow rows[] = {
            {ssKindStatic, 0, kCredits[i].role, {Frac(left), Frac(top), Frac(left + 0.40), Frac(top + 0.05)},
             0x1000000C, 0x200020, 0xFFFFFF, 0, 0, u"Cornerstone8", nullptr, kBevels},
            {ssKindStatic, 0, kCredits[i].names,
             {Frac(left + 0.03), Frac(top + 0.05), Frac(left + 0.43), Frac(top + 0.135)}, 0x10000000, 0x20,
             kCredits[i].colour, 0, 0, u"Cornerstone8", nullptr, kBevels},
        };
        if (!cqAddControls(*this, display, rows))
            return false;
    }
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

intptr_t cqDlgCredits::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == 4) {
        OnBack();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgCredits::OnInitDialog() { SetSoftKeyButtons(4, 4); }
void cqDlgCredits::OnBack() { EndDialog(ssResultOK); }
