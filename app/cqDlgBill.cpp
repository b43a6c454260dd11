/*
 * Builds the career result popup from its row tables and shows the text given to SetMessage in the
 * label with id 4. A click on the picture with id 3 closes it with OK. SetMessage must come before
 * the dialog is initialised, because OnInitDialog copies the stored text into the label.
 */
#include "app/cqDlgBill.h"

#include "base/ssString.h"
#include "app/cqDlgCareer.h"
#include "ui/ssControls.h"

namespace {

const cqDialogRow kDialog = {cqDlgBillId, u"Dialog", {0, 0, 56729, 27306}, 0x10000800, 0,
                             0xFFFFFF, 0xD3D3D3, 0, u"cornerstone10", u"Bill.tga", nullptr};

const cqControlRow kRows[] = {
    {ssKindPicture, 0, u"Test Picture", {20070, 37137, 46080, 45329}, 0x10800000, 0x80020, 0xFFFFFF, 0, 0,
     u"Cornerstone12", nullptr, nullptr},
    {ssKindStatic, 4, u"Text", {10649, 21572, 55091, 36317}, 0x10800200, 0x280020, 0xFFFFFF, 0, 0,
     u"Cornerstone8", nullptr, cqFrameBevels},
    {ssKindStatic, 0, u"Continue", {27033, 40140, 40960, 43690}, 0x10000000, 0x200020, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone8", nullptr, nullptr},
    {ssKindPicture, 3, u"Test Picture", {21299, 38502, 26214, 45056}, 0x10000000, 0, 0xFFFFFF, 0xD3D3D3, 0,
     u"Cornerstone12", u"Home.tga", nullptr},
};

}  // namespace

bool cqDlgBill::Create(ssDisplay* display, ssInput* input)
{
    if (!cqCreateDialog(*this, display, input, kDialog) || !cqAddControls(*this, display, kRows))
        return false;
    // Create fails when either table fails to build. On success the label is fetched as child 4,
    // which OnInitDialog uses without a null test.
    m_Label = static_cast<ssStatic*>(GetChild(4));
    return true;
}

// A null text is stored as an empty string.
void cqDlgBill::SetMessage(const char16_t* text) { WStrCopy(m_Text, cqBillTextSize, text != nullptr ? text : u""); }

intptr_t cqDlgBill::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgInitDialog) {
        OnInitDialog();
        return 0;
    }
    // Only a click on id 3 ends the dialog; every other message goes to the base dialog.
    if (message == ssMsgCommand && cqCommandCode(wParam) == ssNotifyClick && cqCommandId(wParam) == 3) {
        OnContinue();
        return 0;
    }
    return ssDialog::OnMessage(message, wParam, lParam);
}

void cqDlgBill::OnInitDialog()
{
    m_Label->SetText(m_Text);
    SetSoftKeyButtons(3, 3);
}

void cqDlgBill::OnContinue() { EndDialog(ssResultOK); }
