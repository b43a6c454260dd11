/*
 * Builds the help menu and its four pages, each on the same full-screen dialog made by
 * BuildDialog. The menu opens each page with cqOpenScreen, and each page's Back click ends only
 * that page, with OK. The rules page and the two text pages run FitPage to pick the largest font
 * in which every text they may show fits; the controls page instead stacks its four texts with
 * StackInFrame. The rules page takes its text from kRules by selector index through cqRulesText,
 * and the text pages supply theirs through PageText.
 */
#include "app/cqDlgHelp.h"

#include <initializer_list>

#include "app/cqMain.h"
#include "app/cqScreenKit.h"
#include "gfx/ssDisplay.h"
#include "ui/ssControls.h"
#include "ui/ssSelector.h"

namespace {

const uint32_t* const kBevels = cqScreenBevels;
constexpr uint32_t kGrey = 0xD3D3D3;

// Every help screen shares this row: full screen, with the same colour, background image and
// bevels. Only the id, extended style and font differ.
bool BuildDialog(ssDialog& dlg, ssDisplay* display, ssInput* input, uint32_t id, uint32_t exstyle,
                 const char16_t* font)
{
    const cqDialogRow row = {id, u"Dialog", {0, 0, 65536, 65536}, 0x10000000, exstyle, 0xFFFF00, 0, 0, font,
                             u"Tarrowick.tga", kBevels};
    return cqCreateDialog(dlg, display, input, row);
}

// True only for a click notification from the given id; any other notification from that control
// gives false.
bool IsClick(uint32_t message, uintptr_t wParam, uint32_t id)
{
    return message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == id;
}

// A page of text inside its frame: as much room from the frame's right and
// bottom as from its left and top, and the largest of the page fonts in
// which every text it will show fits the frame whole.
void FitPage(ssStatic& page, std::initializer_list<const char16_t*> texts)
{
    page.SetEvenMargins(true);
    // Fonts are tried largest first, and one that fails to load is skipped. If none fits, the last
    // font loaded stays set.
    for (const char16_t* font : {u"Cornerstone8", u"Tahoma8", u"Small Fonts7", u"Small Fonts6"}) {
        if (!page.SetFontByName(font, cqUiFolder, cqUiArchive))
            continue;
        // Layout runs after each font change so that m_TextRect matches the font about to be
        // measured.
        page.Layout();
        const ssRect& r = page.m_TextRect;
        bool fits = true;
        // Each text is wrapped to the text rectangle's width and must be no taller than it; the &&
        // skips measuring once one text fails.
        for (const char16_t* text : texts)
            fits = fits && page.m_Display->WrappedTextHeight(page.GetFont(), text, r.right - r.left) <= r.bottom - r.top;
        if (fits)
            return;
    }
}

// The menu's Back label has id 0, so only the picture (id 6) sends a click; buttons 2-5 open the
// pages.
const cqControlRow kMenuRows[] = {
    {ssKindPicture, 0, u"Test Picture", {13312, 14745, 45465, 51882}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindStatic, 0, u"Help - Main", {204, 546, 28876, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindButton, 2, u"Controls", {14745, 16384, 44236, 22118}, 0x10018F00, 0x300020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindButton, 3, u"Game Rules", {14745, 25122, 44236, 31129}, 0x10018F00, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindButton, 4, u"Quick Play", {14745, 34133, 44236, 40140}, 0x10018F00, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindButton, 5, u"Career Play", {14745, 43144, 44236, 49152}, 0x10018F00, 0x200020, 0xFFFFFF, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindStatic, 0, u"Back", {9216, 59528, 19046, 63897}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, kBevels},
    {ssKindPicture, 6, u"Test Picture", {3481, 57344, 8396, 63897}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"Cornerstone12", u"Back.tga", kBevels},
};

// Create takes the frame and the three device texts by their place in this array: 0 is the frame,
// 1 the title and 2-4 the texts. The Back picture is id 8, its label id 9 and the desktop keys
// text id 10.
const cqControlRow kControlsRows[] = {
    {ssKindPicture, 0, u"Test Picture", {1024, 8465, 64307, 58436}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindStatic, 0, u"Help - Controls", {1228, 1092, 32768, 7645}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"cornerstone10", nullptr, kBevels},
    {ssKindStatic, 0,
     u"Drag the stylus left and right on the screen to adjust your aim.  Grab the cue shaft and pull back and "
     u"push through to shoot the ball.  Grab the cue tip to adjust its position and put spin on the ball.",
     {2048, 7918, 62464, 26214}, 0x10000200, 0x20, 0xFFFFFF, 0, 0, u"Tahoma8", nullptr, kBevels},
    {ssKindStatic, 0,
     u"The '?' button displays the In Game Menu.  From the In Game Menu you can Quit or Save the game, change "
     u"settings or get help.",
     {2048, 25122, 62464, 39867}, 0x10000200, 0x20, 0xFFFFFF, 0, 0, u"Tahoma8", nullptr, kBevels},
    {ssKindStatic, 0,
     u"The 'A' button controls the cue stick angle.  The 'T' button turns on tracking lines when in Practice "
     u"Mode.  The slider controls the power of the tracking stroke and the 'S' button will shoot with tracking "
     u"force.",
     {2252, 36590, 62668, 57344}, 0x10000200, 0x20, 0xFFFFFF, 0, 0, u"Tahoma8", nullptr, kBevels},
    {ssKindStatic, 9, u"Back", {9420, 60893, 26214, 65536}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, kBevels},
    {ssKindPicture, 8, u"Test Picture", {3481, 58709, 8396, 65262}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"Cornerstone12", u"Back.tga", kBevels},
    // The desktop's keys for the device's buttons, below the device's own
    // texts (the page lays the four out to fit its frame).
    {ssKindStatic, 10, cqHelpDesktopKeysText, {2048, 50000, 62464, 57344}, 0x10000200, 0x20, 0xFFFF80, 0, 0,
     u"Tahoma8", nullptr, kBevels},
};

// Stacks the texts of the controls page inside its frame, each keeping its
// own left and right, a half line apart, in the largest of the page fonts in
// which all of them fit.
void StackInFrame(const ssWindow& frame, std::initializer_list<ssStatic*> texts)
{
    // With a frame spanning 100 to 400, the room runs from 102 to 397, 295 pixels. Texts of 80,
    // 60, 70 and 50 with a 12-pixel glyph height need 80 + 66 + 76 + 56 = 278, so they fit in the
    // first font.
    const int top = frame.m_Rect.top + 2, bottom = frame.m_Rect.bottom - 3;
    // Height of a text wrapped to its own width in its current font.
    auto height = [](ssStatic* t) {
        return t->m_Display->WrappedTextHeight(t->GetFont(), t->Text(), t->m_Rect.right - t->m_Rect.left);
    };
    for (const char16_t* font : {u"Tahoma8", u"Small Fonts7", u"Small Fonts6"}) {
        int total = 0;
        for (ssStatic* t : texts) {
            t->SetFontByName(font, cqUiFolder, cqUiArchive);
            // The half-line gap is added before every text except the first, while total is still
            // 0.
            total += height(t) + (total > 0 ? t->GlyphHeight() / 2 : 0);
        }
        if (total <= bottom - top)
            break;   // else the next font (the smallest stays)
    }
    int y = top;
    // Every text is moved whatever font was settled on, so the tops from kControlsRows are
    // replaced. The keys text's overlap with the third text there does not matter; only left and
    // width are kept.
    for (ssStatic* t : texts) {
        const int h = height(t);
        t->Move(t->m_Rect.left, y, t->m_Rect.right - t->m_Rect.left, h, false);
        y += h + t->GlyphHeight() / 2;
    }
}

// The selector is id 2, the text id 4 and the Back picture id 3. The text starts as a placeholder
// that ShowRules replaces.
const cqControlRow kRulesRows[] = {
    {ssKindStatic, 0, u"Help - Rules", {204, 546, 32768, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
     u"Cornerstone10", nullptr, kBevels},
    {ssKindSelector, 2, u"Game Type", {819, 9557, 46080, 13926}, 0x10010080, 0x110020, 0xFFFF00, 0, 0,
     u"Cornerstone8", nullptr, kBevels},
    {ssKindStatic, 4, u"This is a testSecond Line\nThird Line", {204, 13926, 64921, 58709}, 0x10800000, 0x80020,
     0xFFFFFF, 0, 0, u"Cornerstone8", nullptr, kBevels},
    {ssKindStatic, 5, u"Back", {8806, 60074, 18636, 64716}, 0x10000000, 0x20, 0xFFFFFF, 0, 0, u"Cornerstone8",
     nullptr, kBevels},
    {ssKindPicture, 3, u"Test Picture", {2867, 58709, 7782, 65262}, 0x10000000, 0, 0xFFFFFF, kGrey, 0,
     u"Cornerstone12", u"Back.tga", kBevels},
};

// Kept in the order OnInitDialog adds the game names to the selector, so a selection index picks
// its own rules.
const char16_t* const kRules[6] = {
    u"Six ball is a low ball first game, so the balls must be struck in numerical order.\n\n"
    u"Pocket the six ball on a legal shot to win the game.\n\n"
    u"Rack: A triangle, the one ball in front and the six ball in the middle of the back row.\n\n"
    u"Spotting Balls: Only the six ball.\n\n"
    u"Penalty for Fouls: Ball in hand anywhere.  Three fouls in a row lose the game.",

    u"The object of Eight Ball is to pocket all stripes or all solids and then pocket the Eight ball.\n\n"
    u"Valid Shot: Hit one of your own balls first and pocket one of your own balls to continue.\n\n"
    u"Spotting Balls: All balls pocketed on fouls.\n\n"
    u"Penalty for fouls: Ball in hand anywhere; behind the head string after the break.\n",

    u"Nine ball is a low ball first game, so the balls must be struck in numerical order.\n\n"
    u"Pocket the nine ball on a legal shot to win the game.\n\n"
    u"Rack: A diamond, the one ball in front and the nine ball in the middle.\n\n"
    u"Spotting Balls: Only the nine ball.\n\n"
    u"Penalty for Fouls: Ball in hand anywhere.  Three fouls in a row lose the game.",

    u"Ten ball is a low ball first game, so the balls must be struck in numerical order.\n\n"
    u"Pocket the ten ball on a legal shot to win the game.\n\n"
    u"Rack: A triangle, the one ball in front and the ten ball in the middle.\n\n"
    u"Spotting Balls: Only the ten ball.\n\n"
    u"Penalty for Fouls: Ball in hand anywhere.  Three fouls in a row lose the game.",

    u"Rotation is a low ball first game, so the balls must be struck in numerical order.\n\n"
    u"Each ball pocketed without a foul scores its number.\n\n"
    u"Rack: A triangle, the one ball in front, the two and three in the corners, the fifteen in the "
    u"middle.\n\n"
    u"Spotting Balls: All balls pocketed on fouls.\n\n"
    u"Penalty for Fouls: Ball in Hand.",

    u"Players score one point for each pocketed ball.\n\n"
    u"The first to the point goal wins.  When the 14th ball of a rack is pocketed, the 14 balls are "
    u"re-racked and the 15th stays where it lies.\n\n"
    u"Spotting Balls: All balls pocketed on fouls.\n\n"
    u"Penalty for Fouls: Ball in hand and one point.  Three fouls in a row cost a 15 point penalty.",
};

}  // namespace

// Shown on the controls page as control 10, below the device's texts.
const char16_t* const cqHelpDesktopKeysText =
    u"On the desktop: the left and right arrows turn the aim, up and down raise and lower the view.  Hold "
    u"Backspace to draw the cue back and let go to strike.  Hold Space to see the whole table.  Enter skips "
    u"a running shot and Escape opens the In Game Menu.";

// Returned by cqDlgHelpQuickPlay::PageText; cqHelpCareerText serves the career page the same way.
const char16_t* const cqHelpQuickPlayText =
    u"Player 2: Choose Practice, Human (2 Players) or one of the computer players.\n\n"
    u"Game: 6-Ball, 8-Ball, 9-Ball, 10-Ball, Rotation or Straight.\n\n"
    u"Location: Only rooms unlocked in Career Play are offered: Kelvane, Drossway, Mirrowgate, Sallowmere, "
    u"Tarrowick and Quillshore.\n\n"
    u"Match Length: The games to win, or the points to reach in Straight.";

const char16_t* const cqHelpCareerText =
    u"In Career Play, you start nearly broke and only have one room to play in.  Win money in Kelvane, "
    u"then beat Big Nell, its boss, to unlock Drossway.  Each boss beaten opens the next room, up to the "
    u"championship table of Quillshore and The Baron.\n\n"
    u"Every room has its own players.  Each bets within a range and gives or gets spots by rating, so "
    u"pick and choose carefully!!";

// Any index outside 0-5, including a negative one, gives an empty string rather than reading past
// kRules.
const char16_t* cqRulesText(int index) { return index >= 0 && index < 6 ? kRules[index] : u""; }

// ---- Help menu ----------------------------------------------------------------------------------------

bool cqDlgHelp::Create(ssDisplay* display, ssInput* input)
{
    if (!BuildDialog(*this, display, input, cqDlgHelpId, 0, u"Cornerstone8") ||
        !cqAddControls(*this, display, kMenuRows))
        return false;
    // Focus runs Controls, Game Rules, Quick Play, Career Play and wraps back to Controls. Each
    // call gives a button with its neighbours above and below.
    cqLinkVertical(*this, 2, 5, 3);
    cqLinkVertical(*this, 3, 2, 4);
    cqLinkVertical(*this, 4, 3, 5);
    cqLinkVertical(*this, 5, 4, 2);
    return true;
}

intptr_t cqDlgHelp::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick) {
        switch (cqCommandId(wParam)) {
        // 6 is the Back picture; the Back label has id 0 and sends nothing this switch handles.
        case 6: OnBack(); return 0;
        case 2: OnControls(); return 0;
        case 3: OnRules(); return 0;
        case 4: OnQuickPlay(); return 0;
        case 5: OnCareer(); return 0;
        default: break;
        }
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgHelp::OnInitDialog() { SetSoftKeyButtons(6, 6); }

void cqDlgHelp::OnBack()
{
    EndDialog(ssResultOK);
    // The dialog ends first; the app moves to its allocate state only when m_BackToMatch is
    // non-zero and an app is set.
    if (m_BackToMatch && m_App != nullptr)
        m_App->m_State = cqStateAllocate;
}

// The pages get no app pointer; only the menu's own Back touches app state.
void cqDlgHelp::OnControls() { cqOpenScreen(*this, new cqDlgHelpControls); }
void cqDlgHelp::OnRules() { cqOpenScreen(*this, new cqDlgHelpRules); }
void cqDlgHelp::OnQuickPlay() { cqOpenScreen(*this, new cqDlgHelpQuickPlay); }
void cqDlgHelp::OnCareer() { cqOpenScreen(*this, new cqDlgHelpCareer); }

// ---- Controls page --------------------------------------------------------------------------------------

bool cqDlgHelpControls::Create(ssDisplay* display, ssInput* input)
{
    if (!BuildDialog(*this, display, input, cqDlgHelpControlsId, 0, u"Small Fonts7") ||
        !cqAddControls(*this, display, kControlsRows))
        return false;
    // The three device texts all have id 0, so they are taken by position in m_Children; the keys
    // text is found by its own id, 10.
    m_Back = static_cast<ssPicture*>(GetChild(8));
    m_BackLabel = static_cast<ssStatic*>(GetChild(9));
    ssWindow* frame = m_Children.empty() ? nullptr : m_Children[0];
    // The first child is the frame picture, whose rectangle bounds the stack. With fewer than
    // eight children, the texts keep their tops from kControlsRows.
    if (frame != nullptr && m_Children.size() >= 8)
        StackInFrame(*frame, {static_cast<ssStatic*>(m_Children[2]), static_cast<ssStatic*>(m_Children[3]),
                              static_cast<ssStatic*>(m_Children[4]), static_cast<ssStatic*>(GetChild(10))});
    return true;
}

intptr_t cqDlgHelpControls::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (IsClick(message, wParam, 8)) {
        OnBack();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgHelpControls::OnInitDialog() { SetSoftKeyButtons(8, 8); }
void cqDlgHelpControls::OnBack() { EndDialog(ssResultOK); }

// ---- Rules page -----------------------------------------------------------------------------------------

bool cqDlgHelpRules::Create(ssDisplay* display, ssInput* input)
{
    if (!BuildDialog(*this, display, input, cqDlgHelpRulesId, 0, u"Small Fonts7") ||
        !cqAddControls(*this, display, kRulesRows))
        return false;
    // Selector id 2 and text id 4; OnInitDialog and ShowRules check both for null.
    m_GameType = static_cast<ssSelector*>(GetChild(2));
    m_Text = static_cast<ssStatic*>(GetChild(4));
    // All six rules are passed so that the chosen font fits whichever game is selected later, not
    // just the placeholder.
    FitPage(*m_Text, {kRules[0], kRules[1], kRules[2], kRules[3], kRules[4], kRules[5]});
    return true;
}

intptr_t cqDlgHelpRules::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // A selection change, or the list gaining focus, on the selector refreshes the text.
    if (message == ssMsgCommand && cqCommandId(wParam) == 2 &&
        (cqCommandCode(wParam) == ssNotifySelChange || cqCommandCode(wParam) == ssNotifyListFocus)) {
        ShowRules();
        return 0;
    }
    if (IsClick(message, wParam, 3)) {
        OnBack();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgHelpRules::OnInitDialog()
{
    SetSoftKeyButtons(3, 3);
    if (m_GameType == nullptr)
        return;
    // Names are added in kRules order, and index 0 (6-Ball) is selected to start.
    for (const char16_t* name : {u"6-Ball", u"8-Ball", u"9-Ball", u"10-Ball", u"Rotation", u"Straight"})
        m_GameType->AddString(name);
    m_GameType->SetCurSel(0);
}

void cqDlgHelpRules::ShowRules()
{
    if (m_GameType == nullptr || m_Text == nullptr)
        return;
    // cqRulesText turns an out-of-range selection into an empty page.
    m_Text->SetText(cqRulesText(m_GameType->GetCurSel()));
    m_Text->Invalidate();
}

void cqDlgHelpRules::OnBack() { EndDialog(ssResultOK); }

// ---- Quick Play and Career Play pages ---------------------------------------------------------------------

bool cqDlgHelpText::BuildPage(ssDisplay* display, ssInput* input, uint32_t id, uint32_t exstyle,
                              const char16_t* font, const char16_t* title, int32_t titleRight,
                              uint32_t backLabelId, int32_t backLeft, int32_t backRight)
{
    // On both pages the text is id 2 and the Back picture id 3; the label's id and the picture's
    // left and right come from the caller.
    const cqControlRow rows[] = {
        {ssKindStatic, 0, title, {204, 546, titleRight, 8192}, 0x10800200, 0x280020, 0xFFFF00, 0, 0,
         u"Cornerstone10", nullptr, kBevels},
        {ssKindStatic, 2, u"Text", {204, 8738, 64921, 58709}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindStatic, backLabelId, u"Back", {8806, 60074, 18636, 64716}, 0x10000000, 0x20, 0xFFFFFF, 0, 0,
         u"Cornerstone8", nullptr, kBevels},
        {ssKindPicture, 3, u"Test Picture", {backLeft, 58709, backRight, 65262}, 0x10000000, 0, 0xFFFFFF, kGrey,
         0, u"Cornerstone12", u"Back.tga", kBevels},
    };
    if (!BuildDialog(*this, display, input, id, exstyle, font) || !cqAddControls(*this, display, rows))
        return false;
    m_Text = static_cast<ssStatic*>(GetChild(2));
    // PageText is virtual and BuildPage is called from the derived Create, so the subclass's text
    // is measured. The control itself still holds the placeholder until OnInitDialog.
    FitPage(*m_Text, {PageText()});
    return true;
}

intptr_t cqDlgHelpText::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // Only a click on the Back picture, id 3, is handled; the label's id differs by page and gets
    // no case.
    if (IsClick(message, wParam, 3)) {
        OnBack();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgHelpText::OnInitDialog()
{
    SetSoftKeyButtons(3, 3);
    // Replaces the placeholder with the page's own text, the one FitPage sized the font for.
    if (m_Text != nullptr)
        m_Text->SetText(PageText());
}

void cqDlgHelpText::OnBack() { EndDialog(ssResultOK); }

bool cqDlgHelpQuickPlay::Create(ssDisplay* display, ssInput* input)
{
    // The two pages differ only in id, extended style, dialog font, title width, Back label id and
    // Back picture position.
    return BuildPage(display, input, cqDlgHelpQuickPlayId, 0x200000, u"Cornerstone8", u"Help - Quick Play", 43622,
                     5, 3276, 8192);
}

bool cqDlgHelpCareer::Create(ssDisplay* display, ssInput* input)
{
    return BuildPage(display, input, cqDlgHelpCareerId, 0, u"Small Fonts7", u"Help - Career Play", 48742, 4, 3481,
                     8396);
}
