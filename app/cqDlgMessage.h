// cqDlgMessage: the message box. A captioned popup centred over the current
// screen with a framed text and either one accept icon labelled "OK" or an
// accept icon labelled "Yes" and a back icon labelled "No". It closes with
// result 1 (accept) or 2 (back).
#pragma once

#include "ui/ssDialog.h"

class ssStatic;
class ssPicture;

constexpr uint32_t cqDlgMessageId = 1006;
constexpr int cqMessageTextSize = 256;

class cqDlgMessage : public ssDialog {
public:
    // Builds the box; false when a child cannot be built.
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    // buttons: 1 OK only, 2 Yes and No; any other value leaves the icons
    // and labels as built.
    virtual void SetContent(const char16_t* caption, const char16_t* text, int buttons);
    virtual void OnInitDialog();
    virtual void OnNo();
    virtual void OnYes();
    // The keys of a Yes/No box with no icon chosen: true when taken.
    bool OnKey(uintptr_t key);
    // SetContent, then pushed on the manager, which takes ownership.
    void ShowMessage(ssDlgMan* manager, const char16_t* caption, const char16_t* text, int buttons);

    char16_t m_Message[cqMessageTextSize] = {};
    char16_t m_Caption[cqMessageTextSize] = {};
    ssPicture* m_Back = nullptr;      // id 2
    ssStatic* m_NoLabel = nullptr;    // id 3
    ssStatic* m_YesLabel = nullptr;   // id 5
    ssStatic* m_TextBox = nullptr;    // id 6
    ssPicture* m_Accept = nullptr;    // id 4
};
