// The selector, the on-screen keyboard and the message box through taps
// and keys.
#include <cstdlib>

#include "tests/ui/UiTestKit.h"
#include "app/cqDlgMessage.h"
#include "ui/ssKeyboard.h"
#include "ui/ssSelector.h"

using namespace uitest;

// ---- Selector ----------------------------------------------------------------------------------

TEST_F(Ui, SelectorStepsWithoutWrappingAndTalksToItsDialog)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* dlg = PushPlain();
    auto* other = new ssButton;
    other->Create(display.get(), dlg, Px(10, 10, 100, 30), u"Other", ssKindButton, ssStyleVisible, 0, 1, 0);
    auto* sel = new ssSelector;
    sel->Create(display.get(), dlg, Px(10, 100, 310, 120), u"Game Type", ssKindSelector, ssStyleVisible, 0, 5, 0);
    for (const char16_t* t : {u"8-Ball", u"9-Ball", u"Rotation"})
        sel->AddString(t);
    EXPECT_NE(sel->m_ExStyle & ssExWantKeys, 0u);
    man->PushDialog(dlg, 0);
    ASSERT_EQ(dlg->m_FocusChild, other);

    // Never drawn focused: a tap where an arrow would be does nothing to the value.
    dlg->notes.clear();
    Tap(sel->m_ValuePos.x + sel->m_ValueOffset.x - 8, Centre(sel).y);
    EXPECT_EQ(sel->GetCurSel(), 0);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(5, ssNotifySetFocus), Cmd(5, ssNotifyListFocus),
                                             Cmd(5, ssNotifySetFocus), Cmd(5, ssNotifyListFocus)}));

    // Keys: right to the end (no wrap), left to the start.
    dlg->notes.clear();
    Press(ssKeyRight);
    Press(ssKeyRight);
    Press(ssKeyRight);
    EXPECT_EQ(sel->GetCurSel(), 2);
    Press(ssKeyLeft);
    Press(ssKeyLeft);
    Press(ssKeyLeft);
    EXPECT_EQ(sel->GetCurSel(), 0);
    EXPECT_EQ(dlg->notes, (std::vector<Note>(4, Cmd(5, ssNotifySelChange))));
    // Enter presses without taking the capture; up without a link leaves.
    dlg->notes.clear();
    Press(ssKeyEnter);
    EXPECT_EQ(dlg->m_Capture, nullptr);
    Press(ssKeyUp);
    EXPECT_EQ(dlg->notes, (std::vector<Note>{Cmd(5, ssNotifyPress), Cmd(5, ssNotifyListLeave)}));
    // With an up link the dialog moves the focus; the selector only says it lost it.
    sel->m_Up = other;
    dlg->notes.clear();
    Press(ssKeyUp);
    EXPECT_EQ(dlg->m_FocusChild, other);
    EXPECT_EQ(dlg->notes.front(), Cmd(5, ssNotifyListLeave));

    // Drawn focused, the arrows take taps.
    other->m_Down = sel;
    Press(ssKeyDown);
    ASSERT_EQ(dlg->m_FocusChild, sel);
    int w = 0, h = 0;
    Paint(w, h);
    EXPECT_TRUE(IsRectEmpty(sel->m_LeftArrow) || sel->m_LeftArrow == (ssRect{0, 0, 0, 0}));
    ASSERT_NE(sel->m_RightArrow, (ssRect{0, 0, 0, 0}));
    Tap(sel->m_Screen.right - 5, Centre(sel).y);     // far from the arrows: no step
    EXPECT_EQ(sel->GetCurSel(), 0);
    const ssRect r = sel->m_RightArrow;
    Tap(r.right + 3, (r.top + r.bottom) / 2);   // within one unit of the arrow
    EXPECT_EQ(sel->GetCurSel(), 1);
    Paint(w, h);
    const ssRect l = sel->m_LeftArrow;
    Tap(l.left - 3, (l.top + l.bottom) / 2);
    EXPECT_EQ(sel->GetCurSel(), 0);
}

// ---- Keyboard ----------------------------------------------------------------------------------

namespace {

struct KeyboardFixture {
    RecordingDialog* dlg;
    ssKeyboard* kb;
};

}  // namespace

class Keys : public Ui {
protected:
    KeyboardFixture Make()
    {
        RecordingDialog* dlg = PushPlain();
        auto* kb = new ssKeyboard;
        kb->SetTextColor(0xFFFFFF);
        kb->SetBackColor(0x102030);
        kb->SetTextColor3(0xFFD060);
        kb->Create(display.get(), dlg, Px(8, 20, 312, 44), u"Nickname", ssKindKeyboard,
                   ssStyleVisible | ssStyleBorder, 0, 16, 0);
        kb->SetFontByName(u"Cornerstone8", u"ui", u"res.ark");
        man->PushDialog(dlg, 0);
        kb->Activate();
        return {dlg, kb};
    }
    // Clicks a key as a tap on it.
    void Type(ssKeyboard* kb, uint32_t id) { TapWindow(kb->Key(id)); }
    static uint32_t Letter(char c)
    {
        if (c >= 'A' && c <= 'J')
            return 1011 + static_cast<uint32_t>(c - 'A');
        if (c >= 'K' && c <= 'S')
            return 1022 + static_cast<uint32_t>(c - 'K');
        return 1032 + static_cast<uint32_t>(c - 'T');
    }
};

TEST_F(Keys, TypingCapitalisesWordsAndDeleteAndShiftFollow)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
        int maxLength;
        std::u16string text;
        uint32_t lower;
    };
    const Case cases[] = {
        {"words", {Letter('A'), Letter('B'), ssKeySpace, Letter('D')}, 16, u"Ab D", 1},
        {"delete a space", {Letter('A'), ssKeySpace, ssKeyDel, Letter('C')}, 16, u"Ac", 1},
        {"delete to empty", {Letter('A'), ssKeyDel, Letter('Q')}, 16, u"Q", 1},
        {"delete back to a space", {Letter('A'), ssKeySpace, Letter('B'), ssKeyDel}, 16, u"A ", 0},
        {"length limit", {Letter('A'), Letter('B'), Letter('C'), ssKeyShift, Letter('D')}, 3, u"Abc", 1},
        {"shift twice", {Letter('A'), ssKeyShift, ssKeyShift}, 16, u"A", 1},
        {"digits keep the case", {ssKeyFirst, ssKeyFirst + 9, Letter('Z')}, 16, u"10Z", 1},
        {"delete on empty", {ssKeyDel, ssKeyDel, Letter('E')}, 16, u"E", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardFixture f = Make();
        f.kb->SetMaxLength(c.maxLength);
        for (uint32_t k : c.keys)
            Type(f.kb, k);
        EXPECT_EQ(std::u16string(f.kb->EditText()), c.text);
        EXPECT_EQ(f.kb->m_LowerCase, c.lower);
        const uint32_t red = display->ConvertColor(0xFF0000);
        EXPECT_EQ(f.kb->Key(ssKeyShift)->m_Bevel[ssBevelHighlight] == red, c.lower == 0);
        man->PopAll();
        Event(ssMsgNone, 0, 0);
    }
}

// A text set beforehand (the nickname chosen so far) is typed on from: the
// next letter's case follows its end as after DEL.
TEST_F(Keys, ASetTextIsTypedOnInTheCaseItsEndCalls)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    struct Case {
        std::u16string set, text;
        uint32_t lower;
    };
    for (const Case& c : {Case{u"Zed", u"Zeda", 1}, Case{u"Zed ", u"Zed A", 1}, Case{u"", u"A", 1}}) {
        SCOPED_TRACE(std::string(c.set.begin(), c.set.end()));
        KeyboardFixture f = Make();
        Type(f.kb, Letter('Q'));   // the case the letter leaves is not kept
        f.kb->SetEditText(c.set.c_str());
        EXPECT_EQ(f.kb->m_LowerCase, c.set.empty() || c.set.back() == u' ' ? 0u : 1u);
        Type(f.kb, Letter('A'));
        EXPECT_EQ(std::u16string(f.kb->EditText()), c.text);
        EXPECT_EQ(f.kb->m_LowerCase, c.lower);
        man->PopAll();
        Event(ssMsgNone, 0, 0);
    }
}

TEST_F(Keys, ClosingByDoneBackAndATapOnTheEditLine)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    KeyboardFixture f = Make();
    Type(f.kb, Letter('K'));
    f.dlg->notes.clear();
    Press(ssKeyEscape);
    EXPECT_EQ(f.dlg->Commands(ssNotifyKeyboardBack).size(), 1u);
    EXPECT_EQ(std::u16string(f.kb->EditText()), u"K");
    EXPECT_EQ(f.kb->m_Open, 0);
    EXPECT_EQ(f.dlg->m_Capture, nullptr);
    EXPECT_FALSE(f.kb->Key(ssKeyFirst)->IsVisible());

    f.kb->Activate();
    f.dlg->notes.clear();
    Tap(f.kb->m_Edit.left + 5, f.kb->m_Edit.top + 3);
    EXPECT_EQ(f.dlg->Commands(ssNotifyKeyboardDone).size(), 1u);
    EXPECT_EQ(f.kb->m_Open, 0);

    f.kb->Activate();
    f.dlg->notes.clear();
    Type(f.kb, ssKeyDone);
    EXPECT_EQ(f.dlg->Commands(ssNotifyKeyboardDone).size(), 1u);
    EXPECT_EQ(f.dlg->m_Capture, nullptr);

    // Typed on the computer's keys, '9' and '3' are digits; Enter is Done.
    f.kb->Activate();
    f.dlg->notes.clear();
    Press('9');
    Press('3');
    EXPECT_EQ(f.dlg->notes.size(), 0u);
    EXPECT_EQ(f.kb->m_Open, 1);
    Press(ssKeyEnter);
    EXPECT_EQ(f.dlg->Commands(ssNotifyKeyboardDone).size(), 1u);
    EXPECT_EQ(std::u16string(f.kb->EditText()), u"K93");
    EXPECT_EQ(f.kb->m_Open, 0);
}

// Every letter, digit and the space typed on the computer's keys, through
// the dialog as the keys come, types what the key of the same label on the
// screen types.
TEST_F(Keys, TheComputerKeysTypeAsTheKeysOnTheScreenOfTheSameLabel)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 1234567890";
    const std::u16string expected = u"Abcdefghijklmnopqrstuvwxyz 1234567890";
    KeyboardFixture f = Make();
    f.kb->SetMaxLength(64);
    for (char c : typed)
        Press(static_cast<uint32_t>(c));
    EXPECT_EQ(std::u16string(f.kb->EditText()), expected);
    EXPECT_EQ(f.kb->m_Open, 1) << "no key closed the keyboard";
    man->PopAll();
    Event(ssMsgNone, 0, 0);

    KeyboardFixture g = Make();
    g.kb->SetMaxLength(64);
    for (char c : typed) {
        const std::u16string label = c == ' ' ? u"SPACE" : std::u16string(1, static_cast<char16_t>(c));
        const ssButton* key = nullptr;
        for (const ssButton* k : g.kb->m_Keys)
            if (k != nullptr && std::u16string(k->Text()) == label)
                key = k;
        ASSERT_NE(key, nullptr) << c;
        TapWindow(key);
    }
    EXPECT_EQ(std::u16string(g.kb->EditText()), expected);
}

TEST_F(Keys, ArrowsMoveBetweenKeysAndEnterTypesAndTheKeysStayDrawn)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    KeyboardFixture f = Make();
    ASSERT_EQ(f.kb->m_FocusChild, f.kb->Key(ssKeyFirst));
    int w = 0, h = 0;
    Paint(w, h);
    Press(ssKeyDown);   // "1" -> "A"
    EXPECT_EQ(f.kb->m_FocusChild, f.kb->Key(Letter('A')));
    Press(ssKeyRight);  // "B"
    Press(ssKeyDown);   // row 3 is set half a key in: "L" is nearer than "K"
    EXPECT_EQ(f.kb->m_FocusChild, f.kb->Key(Letter('L')));
    Press(ssKeyEnter);
    EXPECT_EQ(std::u16string(f.kb->EditText()), u"L");
    Press(ssKeyUp);
    Press(ssKeyUp);
    Press(ssKeyLeft);
    Press(ssKeyLeft);
    EXPECT_EQ(f.kb->m_FocusChild, f.kb->Key(ssKeyFirst));
    Press(ssKeyLeft);   // nothing further left
    EXPECT_EQ(f.kb->m_FocusChild, f.kb->Key(ssKeyFirst));
    Press(ssKeyEnter);  // the key the arrows chose
    EXPECT_EQ(std::u16string(f.kb->EditText()), u"L1");
    EXPECT_EQ(f.kb->m_Open, 1);

    // After a focus move alone, the key panel is repainted, not erased.
    Paint(w, h);
    Press(ssKeyRight);
    const std::vector<uint32_t> pic = Paint(w, h);
    // The key shows its light letters on its dark face over the panel's
    // dark blue; the dialog's light grey behind an erased panel is all light.
    const ssRect k = f.kb->Key(ssKeyDel)->m_Screen;
    int light = 0, dark = 0;
    for (int y = k.top; y < k.bottom; ++y)
        for (int x = k.left; x < k.right; ++x) {
            const uint32_t p = pic[static_cast<size_t>(y) * w + x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            light += r > 120 && g > 120 && b > 120;
            dark += r + g + b < 0x60;
        }
    const int area = (k.right - k.left) * (k.bottom - k.top);
    EXPECT_GT(light, 10) << "the DEL key's letters";
    EXPECT_GT(dark, area / 2) << "the key's dark face";

    // A key typed on the computer's keys: Enter then accepts the text
    // rather than pressing the chosen key; the arrows choose again.
    f.dlg->notes.clear();
    Press('M');
    Press(ssKeyEnter);
    EXPECT_EQ(std::u16string(f.kb->EditText()), u"L1m");
    EXPECT_EQ(f.dlg->Commands(ssNotifyKeyboardDone).size(), 1u);
    EXPECT_EQ(f.kb->m_Open, 0);
    f.kb->Activate();
    Press(ssKeyRight);
    Press(ssKeyEnter);
    EXPECT_EQ(std::u16string(f.kb->EditText()), u"L1m2");
    EXPECT_EQ(f.kb->m_Open, 1);
}

// ---- Message box -------------------------------------------------------------------------------

namespace {

cqDlgMessage* NewBox(ssDisplay* d)
{
    auto* box = new cqDlgMessage;
    EXPECT_TRUE(box->Create(d, nullptr));
    return box;
}

}  // namespace

TEST_F(Ui, MessageBoxAnswers)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    struct Case {
        const char* name;
        int buttons;
        int action;     // 0 key '3', 1 key '9', 2 tap accept, 3 tap back
        int32_t result;
    };
    const Case cases[] = {
        {"OK by key", 1, 0, ssResultOK},   {"OK box, back key", 1, 1, ssResultCancel},
        {"OK by tap", 1, 2, ssResultOK},   {"Yes by key", 2, 0, ssResultOK},
        {"No by key", 2, 1, ssResultCancel}, {"Yes by tap", 2, 2, ssResultOK},
        {"No by tap", 2, 3, ssResultCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDialog* screen = PushPlain(77);
        man->PushDialog(screen, 0);
        cqDlgMessage* box = NewBox(display.get());
        box->ShowMessage(man.get(), u"Room is locked.", u"This room must be unlocked in Career Mode.",
                         c.buttons);
        ASSERT_EQ(man->TopDialog(), box);
        EXPECT_EQ(std::u16string(box->Text()), u"Room is locked.");
        EXPECT_EQ(std::u16string(box->m_TextBox->Text()), u"This room must be unlocked in Career Mode.");
        EXPECT_EQ(box->m_Back->IsVisible(), c.buttons == 2);
        EXPECT_EQ(std::u16string(box->m_YesLabel->Text()), c.buttons == 2 ? u"Yes" : u"OK");
        switch (c.action) {
        case 0: Press(ssKeyAccept); break;
        case 1: Press(ssKeyBack); break;
        case 2: TapWindow(box->m_Accept); break;
        default: TapWindow(box->m_Back); break;
        }
        EXPECT_EQ(man->TopDialog(), screen);
        EXPECT_EQ(screen->notes, (std::vector<Note>{{ssMsgDialogClosed, 77, 0, static_cast<uintptr_t>(c.result)}}));
        man->PopAll();
        Event(ssMsgNone, 0, 0);
    }
}

TEST_F(Ui, TwoMessageBoxesStackAndCloseSeparately)
{
    if (!HaveData())
        GTEST_SKIP() << "no data folder";
    RecordingDialog* screen = PushPlain(77);
    man->PushDialog(screen, 0);
    cqDlgMessage* first = NewBox(display.get());
    cqDlgMessage* second = NewBox(display.get());
    first->ShowMessage(man.get(), u"First", u"One", 1);
    second->ShowMessage(man.get(), u"A caption far too long for the caption bar of this box, which goes on and on and on", u"Two", 2);
    EXPECT_EQ(man->Count(), 3);
    int w = 0, h = 0;
    const std::vector<uint32_t> pic = Paint(w, h);
    // The long caption is cut at the end of its bar: no caption yellow
    // right of it, and some inside it.
    const int barRight = second->m_Screen.right - 4;
    const int barTop = second->m_Screen.top + 4, barBottom = barTop + second->GlyphHeight() + 8;
    int inside = 0, beyond = 0;
    for (int y = barTop; y < barBottom; ++y)
        for (int x = second->m_Screen.left; x < w; ++x) {
            const uint32_t p = pic[static_cast<size_t>(y) * w + x];
            const bool yellow = ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) < 100;
            (x < barRight ? inside : beyond) += yellow;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(beyond, 0);
    Press(ssKeyBack);
    EXPECT_EQ(man->Count(), 2);
    EXPECT_EQ(man->TopDialog(), first);
    Press(ssKeyAccept);
    EXPECT_EQ(man->Count(), 1);
    EXPECT_EQ(screen->notes, (std::vector<Note>{{ssMsgDialogClosed, 77, 0, ssResultOK}}));
}
