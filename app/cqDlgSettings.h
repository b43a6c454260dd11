// The settings screen: sound volume (heard at once), background music, room
// graphics, the two camera views, orientation, render method and stroke
// sensitivity, stored in the preferences on Save; "Controls" opens the
// controls help page.
#pragma once

#include "ui/ssDialog.h"

class cqMain;
class ssSelector;

constexpr uint32_t cqDlgSettingsId = 1011;

class cqDlgSettings : public ssDialog {
public:
    bool Create(ssDisplay* display, ssInput* input);
    intptr_t OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam) override;

    virtual void OnInitDialog();
    virtual void OnCancel();
    virtual void OnSave();
    virtual void OnVolume();
    virtual void OnControls();
    virtual void OnMusic();

    uint32_t m_SavedVolume = 0;
    cqMain* m_Main = nullptr;
    ssSelector* m_Volume = nullptr;          // id 2
    ssSelector* m_RoomGraphics = nullptr;    // id 3
    ssSelector* m_UserView = nullptr;        // id 4
    ssSelector* m_AdversaryView = nullptr;   // id 5
    ssSelector* m_Orientation = nullptr;     // id 13
    ssSelector* m_Music = nullptr;           // id 15
    ssSelector* m_RenderMethod = nullptr;    // id 17
    ssSelector* m_Stroke = nullptr;          // id 19
};
