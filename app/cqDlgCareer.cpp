/*
 * Opens the career screens on a dialog manager and builds the rows of the career list. Each opener
 * allocates a screen, links it to the application and hands it to a push helper. The result popup
 * is created up front and discarded if creation fails. The row helpers bound every save-file index
 * before using it on a name table, and cqFillCareerList reuses them to measure its column widths.
 */
#include "app/cqDlgCareer.h"

#include "app/cqMain.h"
#include "app/cqPushScreen.h"
#include "gfx/ssDisplayS16.h"
#include "app/cqDlgBill.h"
#include "app/cqDlgCareerMap.h"
#include "app/cqDlgCareerSelect.h"
#include "ui/ssScrollBar.h"

const uint32_t cqFrameBevels[5] = {0xFFFFFF, 0xE0E0E0, 0xD3D3D3, 0xFFFFFF, 0x3F3F3F};

void PushCareerSelect(ssDlgMan& man, cqMain& app)
{
    auto* dlg = new cqDlgCareerSelect;
    dlg->m_Main = &app;
    cqPushOnApp(man, app, dlg);
}

void cqOpenCareerSelect(ssDialog& opener, cqMain* app)
{
    auto* dlg = new cqDlgCareerSelect;
    dlg->m_Main = app;
    cqOpenScreen(opener, dlg);
}

void PushCareerMap(ssDlgMan& man, cqMain& app)
{
    // Nothing is opened without a current career.
    if (app.m_Career == nullptr)
        return;
    auto* dlg = new cqDlgCareerMap;
    dlg->m_Main = &app;
    cqPushOnApp(man, app, dlg);
}

void PushCareerResult(ssDlgMan& man, cqMain& app, const char16_t* text)
{
    // No popup is shown without a display. A failed Create deletes the dialog, so a half-built one
    // is never pushed.
    if (!app.m_Display)
        return;
    auto* dlg = new cqDlgBill;
    if (!dlg->Create(app.m_Display.get(), app.m_Input.get())) {
        delete dlg;
        return;
    }
    dlg->SetMessage(text);
    // The popup shows over the screen below it, which was pushed while the
    // surface still held the table: that screen is drawn first, and the
    // next frame presents the whole surface.
    if (man.Top() >= 0) {
        app.m_Display->BeginDraw();
        man.PaintTop();
        app.m_Display->EndDraw();
        app.m_Display->m_FullCopy = 1;
    }
    man.PushDialog(dlg, 0);
}

std::u16string cqCareerNickname(const cqCareer& career)
{
    std::u16string out;
    // Each byte is widened as unsigned, so bytes above 0x7F become U+0080-U+00FF rather than
    // negative values. The loop stops at a zero or after kCareerNameSize bytes.
    for (size_t i = 0; i < kCareerNameSize && career.nickname[i] != 0; ++i)
        out.push_back(static_cast<char16_t>(static_cast<uint8_t>(career.nickname[i])));
    return out;
}

const char16_t* cqCareerGameName(const cqMain& app, const cqCareer& career)
{
    // An index of 6 or more, or a missing name in the table, gives "?".
    const char16_t* game = career.gameTypeIndex < 6 ? app.m_GameTypeNames[career.gameTypeIndex] : nullptr;
    return game != nullptr ? game : u"?";
}

const char16_t* cqCareerLevelName(const cqMain& app, const cqCareer& career)
{
    const char16_t* level = career.difficulty < 4 ? app.m_DifficultyNames[career.difficulty] : nullptr;
    return level != nullptr ? level : u"?";
}

std::u16string cqCareerRow(const cqMain& app, const cqCareer& career)
{
    return cqCareerNickname(career) + u"\t" + cqCareerGameName(app, career) + u"\t" +
           cqCareerLevelName(app, career);
}

int cqFindCareer(const cqMain& app, const char* folded) { return app.m_Careers.Find(folded); }

void cqFillCareerList(ssListBox& list, const cqMain& app)
{
    list.ResetContent();
    // At most kMaxCareers rows are listed, even when the stored count is larger.
    const uint32_t count = std::min<uint32_t>(app.m_Careers.count, kMaxCareers);
    // The columns stand at 89 and 132 pixels of the 320-pixel design
    // screen, and move right when a nickname or a game name would run into
    // the next column.
    const float scale = list.m_Display != nullptr ? list.m_Display->m_XScale : 1.0f;
    // Example at an X scale of 1.5: a design stop of 89 becomes 133 and the gap becomes 15.
    int32_t stops[2] = {static_cast<int32_t>(cqCareerTabStops[0] * scale),
                        static_cast<int32_t>(cqCareerTabStops[1] * scale)};
    const int gap = static_cast<int>(10 * scale);
    int nickWidth = 0, gameWidth = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const cqCareer& c = app.m_Careers.slots[i];
        list.AddString(cqCareerRow(app, c).c_str());
        int w = 0, h = 0;
        list.Measure(cqCareerNickname(c).c_str(), w, h);
        nickWidth = std::max(nickWidth, w);
        if (c.gameTypeIndex < 6 && app.m_GameTypeNames[c.gameTypeIndex] != nullptr) {
            list.Measure(app.m_GameTypeNames[c.gameTypeIndex], w, h);
            gameWidth = std::max(gameWidth, w);
        }
    }
    // Stops only ever move right. Continuing the example, a widest nickname of 140 pushes the
    // first stop to 155. The second stop is then pushed past the first by the widest game name
    // plus the gap.
    stops[0] = std::max(stops[0], nickWidth + gap);
    stops[1] = std::max(stops[1], stops[0] + gameWidth + gap);
    list.SetTabStops(2, stops);
}
