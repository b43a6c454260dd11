#include "app/cqDlgMessage.h"

#include "base/ssString.h"
#include "ui/ssControls.h"

namespace {

constexpr const char16_t* kFolder = u"UI";
constexpr const char16_t* kArchive = u"res.ark";

struct ChildLayout {
    uint32_t id;
    uint32_t kind;
    const char16_t* text;
    ssRect rect;
    uint32_t style, exstyle;
    uint32_t textColour, back, colour3;
    const uint32_t* bevels;     // null: the defaults
    const char16_t* font;
    const char16_t* image;
};

constexpr uint32_t kTextBevels[5] = {0xEAEAEA, 0x8D8D8D, 0x2A2A2A, 0x3D3D3D, 0x000000};
constexpr uint32_t kLabelBevels[5] = {0xC0FFFF, 0x78B898, 0x008040, 0x286848, 0x000000};

const ChildLayout kChildren[] = {
    {6, ssKindStatic, u"Text", {0x1CCC, 0x3111, 0xDD99, 0x9666}, 0x10800200, 0x80020,
     0xFFFF80, 0x000000, 0xC0C0C0, kTextBevels, u"Cornerstone8", nullptr},
    {3, ssKindStatic, u"Cancel", {0x3199, 0xA777, 0x80CC, 0xB666}, 0x10000000, 0x200020,
     0xFFFFFF, 0xFFFF80, 0x000000, kLabelBevels, u"Cornerstone8", nullptr},
    {5, ssKindStatic, u"OK", {0xA266, 0xA777, 0xE400, 0xB666}, 0x10000000, 0x200020,
     0xFFFFFF, 0xFFFF80, 0x000000, kLabelBevels, u"Cornerstone8", nullptr},
    {4, ssKindPicture, u"Test Picture", {0x8B33, 0xA000, 0x9E66, 0xB999}, 0x10000000, 0,
     0xFFFFFF, 0xD3D3D3, 0x000000, nullptr, u"Cornerstone12", u"Home.tga"},
    {2, ssKindPicture, u"Test Picture", {0x1CCC, 0xA000, 0x3000, 0xB999}, 0x10000000, 0,
     0xFFFFFF, 0xD3D3D3, 0x000000, nullptr, u"Cornerstone12", u"Back.tga"},
};

}  // namespace

bool cqDlgMessage::Create(ssDisplay* display, ssInput* input)
{
    m_Input = input;
    static constexpr uint32_t kBevels[5] = {0xD9D9D9, 0x848484, 0x191919, 0x343434, 0x000000};
    SetTextColor(0xFFFF00);
    SetBackColor(0x5B5B5B);
    SetTextColor3(0x000000);
    SetBevelColors(kBevels);
    if (!ssWindow::Create(display, nullptr, {0, 0, 0xD733, 0xA888}, u"Dialog", ssKindDialog,
                          0x10C00800, 0x200000, cqDlgMessageId, 0))
        return false;
    SetFontByName(u"Small Fonts7", kFolder, kArchive);
    for (const ChildLayout& c : kChildren) {
        ssWindow* w = c.kind == ssKindStatic ? static_cast<ssWindow*>(new ssStatic)
                                             : static_cast<ssWindow*>(new ssPicture);
        w->SetTextColor(c.textColour);
        w->SetBackColor(c.back);
        w->SetTextColor3(c.colour3);
        if (c.bevels != nullptr)
            w->SetBevelColors(c.bevels);
        if (!w->Create(display, this, c.rect, c.text, c.kind, c.style, c.exstyle, c.id, 0))
            return false;
        w->SetFontByName(c.font, kFolder, kArchive);
        // A missing icon leaves the picture at its given size.
        if (c.image != nullptr)
            w->SetImageByName(c.image, kFolder, kArchive);
    }
    m_Back = static_cast<ssPicture*>(GetChild(2));
    m_NoLabel = static_cast<ssStatic*>(GetChild(3));
    m_YesLabel = static_cast<ssStatic*>(GetChild(5));
    m_TextBox = static_cast<ssStatic*>(GetChild(6));
    m_Accept = static_cast<ssPicture*>(GetChild(4));
    // The arrow keys go between the two icons (No on the left).
    m_Back->m_Right = m_Accept;
    m_Accept->m_Left = m_Back;
    return true;
}

void cqDlgMessage::SetContent(const char16_t* caption, const char16_t* text, int buttons)
{
    WStrCopy(m_Caption, cqMessageTextSize, caption != nullptr ? caption : u"");
    WStrCopy(m_Message, cqMessageTextSize, text != nullptr ? text : u"");
    if (buttons == 1) {
        m_YesLabel->SetText(u"OK");
        m_YesLabel->Show(5);
        m_Accept->Show(5);
        m_Back->Show(0);
        m_NoLabel->Show(0);
    } else if (buttons == 2) {
        m_YesLabel->SetText(u"Yes");
        m_YesLabel->Show(5);
        m_Accept->Show(5);
        m_NoLabel->SetText(u"No");
        m_NoLabel->Show(5);
        m_Back->Show(5);
    }
}

void cqDlgMessage::ShowMessage(ssDlgMan* manager, const char16_t* caption, const char16_t* text,
                               int buttons)
{
    SetContent(caption, text, buttons);
    manager->PushDialog(this, 0);
}

void cqDlgMessage::OnInitDialog()
{
    SetText(m_Caption);
    m_TextBox->SetText(m_Message);
    SetSoftKeyButtons(4, 2);
}

void cqDlgMessage::OnNo()
{
    m_Result = ssResultCancel;
    EndModal();
}

void cqDlgMessage::OnYes()
{
    m_Result = ssResultOK;
    EndModal();
}

intptr_t cqDlgMessage::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    if (message == ssMsgCommand && ((wParam >> 16) & 0xFFFF) == ssNotifyClick) {
        const uint32_t id = wParam & 0xFFFF;
        if (id == 2) {
            OnNo();
            return 0;
        }
        if (id == 4) {
            OnYes();
            return 0;
        }
    }
    if (message == ssMsgKeyUp && OnKey(wParam))
        return 0;
    return ssDialog::OnMessage(message, wParam, lParam);
}

bool cqDlgMessage::OnKey(uintptr_t key)
{
    // A question is answered only by an icon the player chose (or by 3 and
    // 9): Enter works the icon the arrows or the stylus reached, and with
    // none chosen it does nothing, so no Enter meant for the screen below
    // answers it. An OK box closes on Enter as it is.
    const bool question = m_Back->IsVisible();
    // Only an icon counts: a tap on the question's text focuses the text.
    const bool chosen = (m_FocusChild == m_Back || m_FocusChild == m_Accept) && m_FocusChild->IsVisible();
    if (!question || chosen)
        return false;
    if (key == ssKeyEnter)
        return true;
    // Left chooses the icon on the left (No), Right the one on the right.
    if (key == ssKeyLeft || key == ssKeyRight) {
        GiveFocus(key == ssKeyLeft ? static_cast<ssWindow*>(m_Back) : static_cast<ssWindow*>(m_Accept));
        return true;
    }
    return false;
}
