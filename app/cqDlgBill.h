// The career result popup: what happened to the stake, on the bill, with
// one Continue icon.
#pragma once

#include "ui/ssDialog.h"

class ssInput;
class ssStatic;

constexpr uint32_t cqDlgBillId = 1007;
constexpr int cqBillTextSize = 256;

class cqDlgBill : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnContinue();
    // Copies the message, cut to the buffer.
    void SetMessage(const char16_t* text);

    char16_t m_Text[cqBillTextSize] = {};
    ssStatic* m_Label = nullptr;   // id 4
};
