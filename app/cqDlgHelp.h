// The help screens: the help menu and its four pages (controls, the rules
// of each game, Quick Play and Career Play). Each page's Back returns to
// whatever opened it.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssSelector;
class ssStatic;
class ssPicture;

constexpr uint32_t cqDlgHelpId = 1012;
constexpr uint32_t cqDlgHelpControlsId = 1010;
constexpr uint32_t cqDlgHelpRulesId = 1013;
constexpr uint32_t cqDlgHelpQuickPlayId = 4;
constexpr uint32_t cqDlgHelpCareerId = 1015;

// The rules text of a game-type index 0-5 (6-Ball, 8-Ball, 9-Ball, 10-Ball,
// Rotation, Straight); empty for another index.
const char16_t* cqRulesText(int index);
// The desktop's keys for the device's buttons, on the controls page.
extern const char16_t* const cqHelpDesktopKeysText;
extern const char16_t* const cqHelpQuickPlayText;
extern const char16_t* const cqHelpCareerText;

class cqDlgHelp : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnBack();
    virtual void OnControls();
    virtual void OnRules();
    virtual void OnQuickPlay();
    virtual void OnCareer();

    cqMain* m_App = nullptr;
    // Set by no opener: Back would also send the flow to the allocate state.
    uint8_t m_BackToMatch = 0;
};

class cqDlgHelpControls : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnBack();

    ssPicture* m_Back = nullptr;
    ssStatic* m_BackLabel = nullptr;
};

class cqDlgHelpRules : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnBack();
    virtual void ShowRules();

    ssSelector* m_GameType = nullptr;
    ssStatic* m_Text = nullptr;
};

// The Quick Play and Career Play pages: a title and one text.
class cqDlgHelpText : public ssDialog {
public:
    bool BuildPage(ssDisplay* display, ssInput* input, uint32_t id, uint32_t exstyle, const char16_t* font,
                   const char16_t* title, int32_t titleRight, uint32_t backLabelId, int32_t backLeft,
                   int32_t backRight);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;
    virtual void OnInitDialog();
    virtual void OnBack();
    virtual const char16_t* PageText() const = 0;

    ssStatic* m_Text = nullptr;
};

class cqDlgHelpQuickPlay : public cqDlgHelpText {
public:
    bool Create(ssDisplay* display, ssInput* input);
    const char16_t* PageText() const override { return cqHelpQuickPlayText; }
};

class cqDlgHelpCareer : public cqDlgHelpText {
public:
    bool Create(ssDisplay* display, ssInput* input);
    const char16_t* PageText() const override { return cqHelpCareerText; }
};
