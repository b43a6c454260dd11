// The HUD over the table: the darkened top bar with the players' names and
// scores, the group or next-ball icon, the control state and hint (or the
// computer's progress), and the framed result banner.
#include <algorithm>

#include "base/ssArchive.h"
#include "base/ssString.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssImageStrip.h"
#include "pool/cqPool.h"
#include "pool/cqReferee.h"

namespace {

constexpr uint32_t kShooter = 0xDCDC00, kWaiting = 0xA0A0A0;

// Text of at most this many characters (a nickname is short; the banner
// and every line are cut here).
constexpr size_t kLine = 64;

}  // namespace

void cqPool::CreateBallIcons()
{
    DestroyBallIcons();
    if (!m_Display)
        return;
    const int vw = m_Display->m_VWidth, vh = m_Display->m_VHeight;
    const char16_t* name = u"Balls44.tga";
    int rescale = !(vw == 208 || vw == 220);
    if (vw == 240) {
        name = u"Balls52.tga";
        rescale = 0;
    } else if (vw >= 320) {
        name = u"Balls68.tga";
        rescale = vw != 320;
    }
    // The sheet is cut into its 4 x 4 cells before any scaling: each cell is
    // scaled alone, so no icon shows an edge of its neighbour.
    auto* strip = new ssImageStrip();
    if (!strip->LoadCells(m_Display, name, u"UI", u"res.ark", 4, 4, rescale)) {
        delete strip;
        return;
    }
    ssTexture* img = strip->Image();
    s16::Image im;
    int h = 0;
    if (ssTextureImage(img, im)) {
        // The stored image is turned with the display; the icon rows follow
        // the logical height of its (scaled) cells.
        h = (m_Display->m_Rotate & 1) ? im.width : im.height;
    }
    const int ch = h / 4;
    m_BallIcons = strip;
    m_IconRow = vh > 0 ? (ch * 240) / vh : 0;
    m_StatusRow = m_IconRow - 4;
    m_IconRow2Y = vh > 0 ? m_IconRow - h / 8 + (vh * 6) / 240 - 2 : 0;
}

void cqPool::DestroyBallIcons()
{
    delete m_BallIcons;
    m_BallIcons = nullptr;
}

void cqPool::DrawFrameBox(const int32_t rect[4])
{
    if (!m_Display || m_Display->m_VWidth <= 0 || m_Display->m_VHeight <= 0)
        return;
    // One pixel in fractions of the screen, rounded up so that the sides
    // never vanish on a narrow screen.
    const int32_t p = (0x10000 + m_Display->m_VWidth - 1) / m_Display->m_VWidth;
    const int32_t q = (0x10000 + m_Display->m_VHeight - 1) / m_Display->m_VHeight;
    const int32_t l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    const uint32_t white = m_Display->ConvertColor(0xFFFFFF);
    const ssRect sides[4] = {{l, t, r, t + 2 * q}, {l, t + q, l + p, b - q}, {l, b - 2 * q, r, b},
                             {r - p, t + q, r, b - q}};
    for (const ssRect& s : sides)
        m_Display->FillRectNorm(&s, 5, white);
}

void cqPool::DrawHud()
{
    if (!m_Display)
        return;
    const ssRect bar = {0, 0, 0x10000, 10000};
    m_Display->FillRectNorm(&bar, 5, 0);
    const int32_t box[4] = {0, 0, 0x10000, 10000};
    DrawFrameBox(box);
    DrawScoreboard();
    DrawResultBanner();
    DrawHudSpare();
    DrawHudExtra();
    // A decided match has no control: no prompt under its result.
    if (!(m_Match.m_Flags & cqFlagMatchOver))
        DrawStatusLine();
}

void cqPool::DrawScoreboard()
{
    DrawPlayerNames();
    DrawScores();
    DrawGroupIcon();
    DrawNextBallIcon();
}

void cqPool::DrawPlayerNames()
{
    if (!m_Display || !m_Fonts[1])
        return;
    const uint32_t black = m_Display->MakeColor(0, 0, 0);
    const int shooter = m_Match.m_Player & 1;
    for (int p = 0; p < 2; ++p) {
        if (p == 1 && m_PlayMode == 0)
            break;
        char16_t name[kLine];
        ssArchive::Widen(name, kLine, m_PlayerNames[p] ? m_PlayerNames[p] : (p == 0 ? "Player 1" : "Player 2"));
        const uint32_t colour = m_Display->ConvertColor(p == shooter ? kShooter : kWaiting);
        const int32_t y = p == 0 ? 0x666 : ((m_IconRow + 6) << 16) / 240;
        m_Display->DrawTextNorm(m_Fonts[1], 0x1333, y, name, -1, colour, 31, black, 0, 1, 0, 0, nullptr, 0, 0);
    }
}

void cqPool::DrawScores()
{
    if (!m_Display || !m_Fonts[1] || m_OpponentKind == 0)
        return;
    const uint32_t black = m_Display->MakeColor(0, 0, 0);
    const int shooter = m_Match.m_Player & 1;
    const bool points = m_GameType == cqGameStraight || m_GameType == cqGameRotation;
    for (int p = 0; p < 2; ++p) {
        if (p == 1 && m_PlayMode == 0)
            break;
        char16_t line[kLine];
        if (points)
            Format(line, kLine, u"%d  -  %d", m_Match.m_Games[p], m_Match.m_Points[p]);
        else
            Format(line, kLine, u"%d - %d", m_Match.m_Games[p], m_Match.m_Race);
        const uint32_t colour = m_Display->ConvertColor(p == shooter ? kShooter : kWaiting);
        const int32_t y = p == 0 ? 0x666 : ((m_IconRow + 6) << 16) / 240;
        m_Display->DrawTextNorm(m_Fonts[1], 0x7000, y, line, -1, colour, 31, black, 0, 1, 0, 0, nullptr, 0, 0);
    }
}

void cqPool::DrawGroupIcon()
{
    if (m_PlayMode == 0 || m_GameType == cqGameStraight || !m_BallIcons)
        return;
    UpdateBallMasks();
    if (m_GameType != cqGameEightBall || m_Match.m_Group == 0)
        return;
    const int shooter = m_Match.m_Player & 1;
    const bool solids = m_Match.m_Group == shooter + 1;
    const int icon = IsGroupCleared() ? 8 : (solids ? 2 : 10);
    const int y = shooter == 0 ? 2 : m_IconRow2Y;
    m_BallIcons->DrawFrame(icon, 2, y);
}

void cqPool::DrawNextBallIcon()
{
    const bool nineFamily = m_GameType == cqGameNineBall || m_GameType == cqGameRotation ||
                            m_GameType == cqGameSixBall || m_GameType == cqGameTenBall;
    if (m_PlayMode == 0 || !nineFamily || !m_BallIcons)
        return;
    int lowest = 0;
    for (int b = 1; b < 16 && lowest == 0; ++b)
        if (m_Layout[b].state != cqStateOffTable)
            lowest = b;
    if (lowest == 0)
        return;
    const int shooter = m_Match.m_Player & 1;
    m_BallIcons->DrawFrame(lowest, 2, shooter == 0 ? 2 : m_IconRow2Y);
}

void cqPool::ResultBannerText(char16_t* text, uint32_t capacity) const
{
    if (!text || capacity == 0)
        return;
    WStrCopy(text, capacity, u" ");
    const int kind = m_Match.m_ResultKind, reason = m_Match.m_ResultReason;
    const bool practice = m_PlayMode == 0;
    // Nicknames widened without the formatter's allocation.
    char16_t names[2][kLine];
    for (int p = 0; p < 2; ++p)
        ssArchive::Widen(names[p], kLine, m_PlayerNames[p] ? m_PlayerNames[p] : (p == 0 ? "Player 1" : "Player 2"));
    auto name = [&](int p) { return names[p]; };
    switch (reason) {
    case 0: {
        const char16_t* t = kind == 1 ? u"Game Over" : kind == 4 ? u"Miscall" : kind == 5 ? u"Pass"
                          : (kind == 2 || kind == 3 || kind == 6) ? u"Scratch" : u" ";
        WStrCopy(text, capacity, t);
        break;
    }
    case 1:
        if (!practice)
            Format(text, capacity, u"%s Wins", name(0));
        break;
    case 2:
    case 3: Format(text, capacity, u"%s Loses", name(0)); break;
    case 4:
        if (!practice)
            Format(text, capacity, u"%s Loses", name(1));
        break;
    case 5: Format(text, capacity, u"%s Resigns", name(0)); break;
    case 6:
        if (!practice)
            Format(text, capacity, u"%s Resigns", name(1));
        break;
    default:
        // A reason from a saved match beyond the table shows no text.
        if (reason - 1 < 12 && m_ResultReason[reason - 1])
            Format(text, capacity, u"%s", m_ResultReason[reason - 1]);
        break;
    }
}

bool cqPool::ResultBannerBox(int32_t box[4]) const
{
    if (!m_Display || !m_Fonts[1] || m_Match.m_ResultKind == 0)
        return false;
    char16_t text[kLine];
    ResultBannerText(text, kLine);
    int w = 0, h = 0;
    m_Display->MeasureTextNorm(m_Fonts[1], text, &w, &h);
    const int32_t tx = 0x8000 - w / 2, ty = 0x8000 - h / 2;
    box[0] = 0x7CBF - w / 2;
    box[1] = 0x7CBF - h / 2;
    box[2] = tx + w + 0x341;
    box[3] = ty + h + 0x341;
    return true;
}

void cqPool::DrawResultBanner()
{
    int32_t box[4];
    if (!ResultBannerBox(box))
        return;
    char16_t text[kLine];
    ResultBannerText(text, kLine);
    // The text lies 0x341 inside the box on every side.
    const int32_t tx = box[0] + 0x341, ty = box[1] + 0x341;
    const ssRect fill = {box[0], box[1], box[2], box[3]};
    m_Display->FillRectNorm(&fill, 5, 0);
    DrawFrameBox(box);
    const uint32_t black = m_Display->MakeColor(0, 0, 0);
    m_Display->DrawTextNorm(m_Fonts[1], tx, ty, text, -1, m_Display->ConvertColor(0xFF0000), 31, black, 0, 1, 0, 0,
                            nullptr, 0, 0);
}

void cqPool::DrawStatusLine()
{
    if (!m_Display || !m_Fonts[0])
        return;
    const uint32_t white = m_Display->ConvertColor(0xFFFFFF), grey = m_Display->ConvertColor(0x3F3F3F);
    const int32_t y2 = ((m_StatusRow + 6) << 16) / 240;
    char16_t line[kLine];
    if (m_ControlState == 13) {
        // The search's progress: cue-ball placements left, candidates left
        // for the current placement. The break think has no counts, only
        // the word.
        const int32_t a = m_Ai.thinking ? m_Ai.placementsLeft : 0, b = m_Ai.thinking ? m_Ai.candidatesLeft : 0;
        if (a != 0 || b != 0 || (m_Ai.thinking && m_Ai.breakThink))
            m_Display->DrawTextNorm(m_Fonts[0], 0xB000, 0x666, u"Thinking", -1, white, 0, grey, 0, 1, 0, 0, nullptr, 0, 0);
        if (a >= 1 && a <= 99 && b >= 1 && b <= 99) {
            Format(line, kLine, u"[%d/%d]", a, b);
            m_Display->DrawTextNorm(m_Fonts[0], 0xB000, y2, line, -1, white, 0, grey, 0, 1, 0, 0, nullptr, 0, 0);
        }
        return;
    }
    // State and hint numbers may come from a saved match: out of range they
    // show nothing.
    // The pocket call's entry names another control ("English Mode"): its
    // screen has its own prompt instead.
    if (m_ControlState < 18 && m_ControlState != 14 && m_ControlStateName[m_ControlState])
        m_Display->DrawTextNorm(m_Fonts[0], 0xB000, 0x666, m_ControlStateName[m_ControlState], -1, white, 0, grey, 0,
                                1, 0, 0, nullptr, 0, 0);
    const int set = m_PocketCallMode ? 1 : 0;
    if (m_HintNumber < 12 && m_Hints[set][m_HintNumber])
        m_Display->DrawTextNorm(m_Fonts[0], 0xB000, y2, m_Hints[set][m_HintNumber], -1, white, 0, grey, 0, 1, 0, 0,
                                nullptr, 0, 0);
}
