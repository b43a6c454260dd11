// The credits: who made the game, role by role, and its Back icon.
#pragma once

#include <vector>

#include "ui/ssDialog.h"

constexpr uint32_t cqDlgCreditsId = 1016;

class cqDlgCredits : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnBack();

private:
    // A line of the credits: a role or one of its names, in its column.
    struct Line {
        int column;
        bool role;
        ssWindow* window;
    };
    void LayOutColumns();
    std::vector<Line> m_Lines;
};
