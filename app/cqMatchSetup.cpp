// Match set-up, ratings and career results, and holding a match in the
// career record or the quick-play save.
#include "app/cqMatchSetup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cqMain.h"
#include "base/Trace.h"
#include "base/ssString.h"
#include "app/cqDlgQuickPlay.h"
#include "app/cqGameControl.h"

// floor(s x 65536 / (1 + 10^(|i - 128| / 80))), s = -1 up to 128, +1 above.
const int32_t kRatingTable[256] = {
    -1606, -1652, -1699, -1747, -1797, -1848, -1900, -1954,
    -2009, -2066, -2125, -2185, -2246, -2309, -2374, -2441,
    -2510, -2580, -2652, -2727, -2803, -2881, -2961, -3044,
    -3128, -3215, -3304, -3396, -3490, -3586, -3685, -3786,
    -3890, -3997, -4106, -4218, -4333, -4451, -4572, -4696,
    -4823, -4953, -5087, -5223, -5363, -5507, -5654, -5804,
    -5958, -6116, -6278, -6443, -6612, -6785, -6962, -7143,
    -7328, -7518, -7712, -7910, -8112, -8319, -8530, -8746,
    -8966, -9191, -9421, -9656, -9895, -10139, -10388, -10643,
    -10902, -11166, -11435, -11709, -11988, -12273, -12563, -12857,
    -13158, -13463, -13773, -14089, -14410, -14736, -15067, -15404,
    -15746, -16093, -16445, -16802, -17164, -17531, -17903, -18280,
    -18662, -19048, -19439, -19835, -20236, -20640, -21050, -21463,
    -21880, -22302, -22727, -23156, -23589, -24025, -24465, -24908,
    -25354, -25803, -26254, -26709, -27165, -27624, -28085, -28548,
    -29013, -29479, -29946, -30415, -30884, -31355, -31826, -32297,
    -32768, 32296, 31825, 31354, 30883, 30414, 29945, 29478,
    29012, 28547, 28084, 27623, 27164, 26708, 26253, 25802,
    25353, 24907, 24464, 24024, 23588, 23155, 22726, 22301,
    21879, 21462, 21049, 20639, 20235, 19834, 19438, 19047,
    18661, 18279, 17902, 17530, 17163, 16801, 16444, 16092,
    15745, 15403, 15066, 14735, 14409, 14088, 13772, 13462,
    13157, 12856, 12562, 12272, 11987, 11708, 11434, 11165,
    10901, 10642, 10387, 10138, 9894, 9655, 9420, 9190,
    8965, 8745, 8529, 8318, 8111, 7909, 7711, 7517,
    7327, 7142, 6961, 6784, 6611, 6442, 6277, 6115,
    5957, 5803, 5653, 5506, 5362, 5222, 5086, 4952,
    4822, 4695, 4571, 4450, 4332, 4217, 4105, 3996,
    3889, 3785, 3684, 3585, 3489, 3395, 3303, 3214,
    3127, 3043, 2960, 2880, 2802, 2726, 2651, 2579,
    2509, 2440, 2373, 2308, 2245, 2184, 2124, 2065,
    2008, 1953, 1899, 1847, 1796, 1746, 1698, 1651,
};

// The result-box texts of ApplyMatchResult: each %s takes a sum from FormatMoney. The won and lost
// texts take the stake; the nearly-broke text takes the stake, then the broke limit that was added
// back.
const char16_t* const kResultWon = u"You won %s";
const char16_t* const kResultLost = u"You lost %s.  Better luck next time.";
const char16_t* const kResultNearlyBroke =
    u"You lost %s and are nearly broke. Fortunately, a kind soul has given you %s";

namespace {

// Maps the game-type index 0-5 to game codes in this order. Only GameCodeOfIndex reads it, after
// checking the index range.
const uint16_t kGameCodeOfIndex[cqGameTypeIndexCount] = {
    cqGameSixBall, cqGameEightBall, cqGameNineBall, cqGameTenBall, cqGameRotation, cqGameStraight,
};

// The career's floor money by difficulty 0-3, read through BrokeLimit. A loss that leaves less
// than this adds the whole amount to the money.
const int32_t kBrokeLimit[4] = {50, 100, 200, 450};

// Money read from a save file may hold any value: sums never wrap.
int32_t AddMoney(int32_t money, int64_t amount) {
    // The sum is taken in 64 bits and clamped. For example, INT32_MAX plus 100 stays INT32_MAX,
    // and INT32_MIN minus 1 stays INT32_MIN.
    return int32_t(std::clamp<int64_t>(int64_t(money) + amount, INT32_MIN, INT32_MAX));
}

}  // namespace

// An index outside 0-5, such as -1 or 6, returns `current` unchanged. A caller can therefore pass
// a stale index and keep the code it had.
uint16_t GameCodeOfIndex(int index, uint16_t current) {
    return (index >= 0 && index < cqGameTypeIndexCount) ? kGameCodeOfIndex[index] : current;
}

// Counts the thresholds reached, giving bands 0-5. For example, 1600 reaches 1250 and 1500 and
// gives 2; below 1250 gives 0; 2250 and above gives 5.
int RatingBand(int rating) {
    static const int kThresholds[5] = {1250, 1500, 1750, 2000, 2250};
    int band = 0;
    for (int t : kThresholds)
        if (rating >= t) ++band;
    return band;
}

// The difference is divided by 10 (truncating toward zero) and offset by 128, then clamped. A
// difference of 0 reads index 128, 35 reads 131, and -2000 would give -72 and is clamped to 0.
int32_t RatingTableEntry(int difference) {
    const int i = std::clamp(difference / 10 + 128, 0, 255);
    return kRatingTable[i];
}

// The step is the table entry turned into a 16.16 fraction and scaled by k: 48 when established,
// else 32. With a rating 100 above the opponent (index 138, k = 48), a win adds 27 and a loss
// takes 21.
void UpdateRating(uint16_t& rating, bool won, int played, int wins, int other, bool established) {
    (void)wins;
    const uint16_t old = rating;
    const int d = int(old) - other;
    const int64_t k = established ? 48 : 32;
    const int64_t e = RatingTableEntry(d);
    // On a loss the change is never positive: where the entry is negative, the rating does not
    // move.
    const int64_t change = won ? 0x10000 - e : std::min<int64_t>(-e, 0);
    // The right shift of a negative product rounds down. For example, -1348032 >> 16 gives -21,
    // not -20.
    const int16_t step = int16_t((change * k) >> 16);
    rating = uint16_t(old + step);
    // A new rating with fewer than 24 matches played gets the step a second time when the result
    // goes against the difference. That means a win while rated lower, or a loss while rated
    // higher. With played = 1 the divisor is 8, so d = -50 gives q = -6 and a win doubles the
    // step; any |d| under the divisor gives q = 0 and no doubling.
    if (!established && played < 24) {
        const int q = d / ((played + 15) >> 1);
        if ((won && q < 0) || (!won && q > 0)) rating = uint16_t(rating + step);
    }
}

// Groups thousands with commas: 5007 gives "$5,007" and 1234567 gives "$1,234,567". Any n below
// 1000, negatives included, takes the first branch unchanged.
void FormatMoney(char16_t* out, size_t capacity, int32_t n) {
    if (n < 1000)
        Format(out, capacity, u"$%d", n);
    else if (n < 1000000)
        Format(out, capacity, u"$%d,%03d", n / 1000, n % 1000);
    else
        Format(out, capacity, u"$%d,%03d,%03d", n / 1000000, (n / 1000) % 1000, n % 1000);
}

// 32 units hold the longest grouped int32 with its sign, "$" and commas.
std::u16string FormatMoney(int32_t amount) {
    char16_t text[32];
    FormatMoney(text, 32, amount);
    return text;
}

// The difficulty is clamped before indexing, so 7 reads the last limit (450) and -1 reads the
// first (50).
int32_t BrokeLimit(int difficulty) { return kBrokeLimit[std::clamp(difficulty, 0, 3)]; }

// ---------------------------------------------------------------------------
// Skill, set-up and handicap.

uint16_t cqMain::GetOpponentSkill(uint32_t rosterIndex) {
    // A roster entry of rank index r plays at skill 2r+1; a missing entry plays at cqSkillMin.
    // Only a career match lowers it: by 2 on Easy and by 1 on Medium.
    const cqRosterEntry* entry = m_Roster.Get(rosterIndex);
    int skill = entry ? 2 * int(entry->rankIndex) + 1 : cqSkillMin;
    if (m_CareerMatch && m_Career) {
        if (m_Career->difficulty == kDifficultyEasy) skill -= 2;
        else if (m_Career->difficulty == kDifficultyMedium) skill -= 1;
    }
    // The computer player's tables end at skill 12 (a profile slot's rank
    // index would otherwise give thousands).
    return cqClampSkill(skill);
}

// Sets the game object's play mode from the opponent kind. Any kind not listed plays as practice.
// Only the computer kinds set a skill, and only the fixed-skill kind sets the set-up flag.
void cqMain::ApplyMatchSetup(bool reset) {
    if (Pool == nullptr) return;
    cqPool& p = *Pool;
    switch (m_Setup.opponentKind) {
    case cqOpponentComputer:
        p.m_PlayMode = cqPlayComputer;
        p.m_Skill = GetOpponentSkill(m_Setup.player2);
        p.m_SetupFlag = 0;
        break;
    case cqOpponentTwoPlayers:
        p.m_PlayMode = cqPlayTwoPlayers;
        p.m_SetupFlag = 0;
        break;
    case cqOpponentFixedSkill:
        p.m_PlayMode = cqPlayComputer;
        p.m_Skill = cqFixedComputerSkill;
        p.m_SetupFlag = 1;
        break;
    default:
        p.m_PlayMode = cqPlayPractice;
        p.m_SetupFlag = 0;
        break;
    }
    uint16_t code = GameCodeOfIndex(m_Setup.gameTypeIndex, m_Setup.gameCode);
    // A code outside the Straight to Ten-Ball range keeps the game object's current type, and that
    // type is written back into m_Setup.
    if (code < cqGameStraight || code > cqGameTenBall) code = p.m_GameType;
    m_Setup.gameCode = code;
    p.m_GameType = code;
    cqMatchState& m = p.m_Match;
    m.m_Race = int16_t(m_Setup.race);
    // A reset starts the score from the handicap spots. Straight gives them as points toward the
    // points goal; the other games give them as games already won in the race.
    if (reset) {
        if (code != cqGameStraight) {
            m.m_Points[0] = m.m_Points[1] = 0;
            m.m_Games[0] = int16_t(m_Setup.spots1);
            m.m_Games[1] = int16_t(m_Setup.spots2);
        } else {
            m.m_Points[0] = int16_t(m_Setup.spots1);
            m.m_Points[1] = int16_t(m_Setup.spots2);
            m.m_Games[0] = m.m_Games[1] = 0;
        }
        m.m_PocketedMask = 0;
        m.m_Fouls[0] = m.m_Fouls[1] = 0;
        m.m_PointGoal = int16_t(m_Setup.pointsGoal);
        m.m_Group = 0;
        m.m_Player = 0;
        m.m_ResultKind = 0;
        m.m_ResultReason = 0;
    }
    p.m_ViewPreset[0] = -0x220000;
    p.m_ViewPreset[1] = -0x220000;
    p.m_ViewPreset[2] = 0x900;
    p.m_ViewPreset[3] = 0x900;
    p.m_UserView = m_Prefs.userView;
    // The undo copy is taken only after a reset, so it holds the fresh match. The preferences are
    // saved either way, since the user view is read from them.
    if (reset) p.SaveUndo();
    SavePrefs();
}

// Each field is narrowed to a byte for the preferences and saved at once, so the next Quick Play
// offers this set-up.
void cqMain::RememberQuickPlaySetup() {
    m_Prefs.qpGameType = uint8_t(m_Setup.gameTypeIndex);
    m_Prefs.qpRoom = uint8_t(m_Setup.room);
    // Only a Straight match sets a points goal; the others keep the goal
    // last chosen (a zero would be refused at the next start).
    if (m_Setup.pointsGoal != 0) m_Prefs.qpPoints = cqPointsGoalToPref(m_Setup.pointsGoal);
    m_Prefs.qpRace = uint8_t(m_Setup.race);
    m_Prefs.qpKind = uint8_t(m_Setup.opponentKind);
    m_Prefs.qpPlayer1 = uint8_t(m_Setup.player1);
    m_Prefs.qpPlayer2 = uint8_t(m_Setup.player2);
    SavePrefs();
}

// b is two thirds of the race. The clamped rating gap is scaled to ±b in 12-bit fixed point and
// rounded. For example, race 9 gives b = 6, and ratings 1500 and 1775 give d = 275 and h = 3, so
// player 1 gets 3 games. A career Easy match adds race/2 = 4, making 7, which is clamped to 6.
// Always returns 0.
int cqMain::ComputeHandicap(uint16_t& spot1, uint16_t& spot2, int race, int rating1, int rating2) {
    const int b = (2 * race) / 3;
    const int d = std::clamp(rating2 - rating1, -550, 550);
    int h = ((d * 4096) / 550 * b + 2048) >> 12;
    const bool career = m_CareerMatch && m_Career;
    const int difficulty = career ? int(m_Career->difficulty) : int(kDifficultyGoodLuck);
    if (career) {
        if (difficulty == kDifficultyEasy) h += race / 2;
        else if (difficulty == kDifficultyMedium) h += b / 2;
        else if (difficulty == kDifficultyHard) h += b / 3;
    }
    h = std::clamp(h, -b, b);
    spot1 = uint16_t(h > 0 ? h : 0);
    spot2 = uint16_t(h < 0 ? -h : 0);
    // Only a career match at Good Luck gets no spots; outside a career the default difficulty is
    // never used to clear them.
    if (career && difficulty == kDifficultyGoodLuck) spot1 = spot2 = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Career result.

int cqMain::ApplyMatchResult() {
    // A match already held in the career (m_CareerGameSaved) is not scored; the careers are only
    // saved.
    if (m_CareerGameSaved || m_Career == nullptr || Pool == nullptr) {
        SaveCareers();
        return 0;
    }
    cqCareer& c = *m_Career;
    const cqMatchState& m = Pool->m_Match;
    // Player 1 wins when their games reach the race.
    const bool won = m.m_Games[0] == m.m_Race;
    c.matchesPlayed = uint16_t(c.matchesPlayed + 1);
    const cqRosterEntry* opponent = m_Roster.Get(m_Setup.player2);
    // An opponent missing from the roster is rated as equal to the career's own rating, so d = 0.
    UpdateRating(c.rating, won, c.matchesPlayed, c.matchesWon, opponent ? opponent->rating : c.rating, true);
    c.matchOnHold = 0;

    char16_t text[cqResultTextSize] = {};
    int result = 0;
    const std::u16string stake = FormatMoney(c.stake);
    if (won) {
        c.matchesWon = uint16_t(c.matchesWon + 1);
        c.money = AddMoney(c.money, c.stake);
        SaveCareers();
        // Only a win against row 0 in the room the career has reached advances the room. It
        // unlocks that room in the preferences and returns PlayCareerMovie's 1 instead of showing
        // a text. A row-0 win in an earlier room shows no box.
        if (c.opponentRow == 0) {
            if (c.roomReached == c.matchRoom) {
                c.roomReached = uint8_t(c.roomReached + 1);
                if (m_Prefs.roomsUnlocked < c.roomReached) {
                    m_Prefs.roomsUnlocked = c.roomReached;
                    SavePrefs();
                }
                SaveCareers();
                result = PlayCareerMovie(c.roomReached);
            }
        } else {
            Format(text, cqResultTextSize, kResultWon, stake.c_str());
        }
    } else {
        // For example, money 80 and stake 50 on difficulty 1 give 30, below the limit of 100, so
        // the money becomes 130.
        c.money = AddMoney(c.money, -int64_t(c.stake));
        SaveCareers();
        const int32_t limit = BrokeLimit(c.difficulty);
        if (c.money >= limit) {
            Format(text, cqResultTextSize, kResultLost, stake.c_str());
        } else {
            c.money = AddMoney(c.money, limit);
            SaveCareers();
            Format(text, cqResultTextSize, kResultNearlyBroke, stake.c_str(), FormatMoney(limit).c_str());
        }
    }
    // A box is pushed only when a text was formatted and a menu host is plugged in.
    if (text[0] && m_Menus) m_Menus->PushResultBox(text);
    SaveCareers();
    return result;
}

// ---------------------------------------------------------------------------
// Holding and resuming a match.

namespace {

// A running shot or camera flight ends when the root control gets the
// key of "Zip To End", so the state saved is at rest; the aiming camera of
// the shot then set up is saved with it.
void ZipToEnd(cqMain& app) {
    if (app.Match() == nullptr) return;
    // A key-down of the key mapped to the "Zip To End" slot, stamped with the application clock.
    ssEvent ev{ssMsgKeyDown, app.m_KeyTable.keys[kKeySlotZipToEnd], 0, app.GetTime()};
    app.Match()->HandleEvent(ev);
    if (app.m_GameControl != nullptr)
        static_cast<cqGameControl*>(app.m_GameControl)->KeepAimView();
}

}  // namespace

// Setting m_CareerGameSaved makes ApplyMatchResult skip scoring this match. The match-over flag is
// cleared while the undo copy and stream are taken, so the held stream is not a finished match.
// The flag is then set back so the running match ends.
void cqMain::SaveCareerGame() {
    if (Pool == nullptr || m_Career == nullptr) return;
    ZipToEnd(*this);
    m_CareerGameSaved = 1;
    cqCareer& c = *m_Career;
    c.matchOnHold = 1;
    Pool->m_Match.m_Flags &= uint8_t(~cqFlagMatchOver);
    Pool->SaveUndo();
    Pool->SaveGameState(c.stream, m_Setup.player1, m_Setup.player2);
    c.setup = m_Setup;
    Pool->m_Match.m_Flags |= cqFlagMatchOver;
    Pool->SendLinkEvent(cqLinkMatchEnded);
    SaveCareers();
    m_AfterMatch = 0;
}

// The same order as SaveCareerGame, but the stream goes to the quick-play file instead of the
// career record.
void cqMain::SaveQuickPlayGame() {
    if (Pool == nullptr) return;
    ZipToEnd(*this);
    Pool->m_Match.m_Flags &= uint8_t(~cqFlagMatchOver);
    Pool->SaveUndo();
    uint8_t stream[kGameStreamSize];
    Pool->SaveGameState(stream, m_Setup.player1, m_Setup.player2);
    const bool written = SaveQuickPlayFile(stream, m_Setup, SaveFolders());
    Pool->m_Match.m_Flags |= cqFlagMatchOver;
    Pool->SendLinkEvent(cqLinkMatchEnded);
    // The flag promises a file to resume: only a file really written sets
    // it. A hold that could not be written leaves the file and the flag as
    // they were (a resumed match's earlier hold stays offered).
    if (written) m_Prefs.qpSaved = 1;
    else NoteSaveFailure(kQuickPlayFileName);
    m_PlayingHeldQuickPlay = false;
    SavePrefs();
}

void cqMain::EndHeldQuickPlay() {
    if (!m_PlayingHeldQuickPlay) return;
    m_PlayingHeldQuickPlay = false;
    // The file goes first: it is what the next start offers, whatever the
    // flag says. A file that stays would offer the match again: said as a
    // save that failed.
    std::string why;
    if (!RemoveQuickPlayFile(SaveFolders(), &why)) {
        m_SaveFailed = true;
        std::fprintf(stderr, "cqx: %s could not be removed from %s (%s): the match that ended may be offered again\n",
                     kQuickPlayFileName, SaveFolders().documents.c_str(), why.c_str());
        SaySaveFailureOnScreen(u"The end of the held match could not be saved. It may be offered again.");
    }
    // The flag is cleared and the preferences saved even when the file could not be removed.
    m_Prefs.qpSaved = 0;
    SavePrefs();
}

const char* cqMain::CheckHeldMatch(const cqMatchSetup& setup, const uint8_t* stream) {
    // The set-up is checked first so that RoomTableSize gets a room in range.
    if (!IsValidMatchSetup(setup)) return "set-up out of range";
    int32_t halfWidth = 0, halfLength = 0;
    RoomTableSize(setup.room, halfWidth, halfLength);
    return cqCheckGameStream(stream, halfWidth, halfLength);
}

// The stream is checked against the table of m_Setup's room: the held
// match lies on that table, whichever room is loaded now (at the main menu,
// none).
bool cqMain::LoadGameStream(const uint8_t* stream) {
    if (Pool == nullptr) return false;
    cqStreamPlayers players;
    int32_t halfWidth = 0, halfLength = 0;
    RoomTableSize(m_Setup.room, halfWidth, halfLength);
    // A refused stream is traced with the check's reason; m_Setup is left as it was.
    if (!Pool->LoadGameState(stream, &players, halfWidth, halfLength)) {
        TracePrintf(2, u"Saved game refused: %hs", cqCheckGameStream(stream, halfWidth, halfLength));
        return false;
    }
    // The players are taken only when the stream's trailer holds them.
    if (players.present) {
        m_Setup.player1 = players.player1;
        m_Setup.player2 = players.player2;
    }
    return true;
}

bool cqMain::ResumeCareerGame() {
    if (m_Career == nullptr || !m_Career->matchOnHold) return false;
    const cqMatchSetup saved = m_Setup;
    m_Setup = m_Career->setup;
    // IsValidMatchSetup runs first because LoadGameStream sizes the table from m_Setup's room. On
    // refusal the earlier set-up comes back and the hold is dropped from the saved careers.
    if (IsValidMatchSetup(m_Setup) && LoadGameStream(m_Career->stream)) return true;
    m_Setup = saved;
    m_Career->matchOnHold = 0;
    SaveCareers();
    return false;
}

bool cqMain::ResumeQuickPlayGame(std::string* unreadable, std::string* damage) {
    if (Pool == nullptr) return false;
    std::vector<uint8_t> stream(kGameStreamSize);
    cqMatchSetup setup;
    // Only the documents folder is searched; the second folder is given empty.
    if (!LoadQuickPlayFile(stream.data(), setup, cqSaveFolders{SaveFolders().documents, std::string()},
                           unreadable, damage))
        return false;
    const cqMatchSetup saved = m_Setup;
    m_Setup = setup;
    if (!LoadGameStream(stream.data())) {
        // Runs the check again on the file's own set-up to say why the game was refused.
        if (damage != nullptr) {
            const char* why = CheckHeldMatch(setup, stream.data());
            *damage = std::string("its game is refused: ") + (why != nullptr ? why : "it cannot be laid out");
        }
        m_Setup = saved;
        return false;
    }
    // The trailer names the players as the set-up does; the set-up's own
    // copy is what the match was started with.
    m_Setup.player1 = setup.player1;
    m_Setup.player2 = setup.player2;
    // RestoreUndo makes the loaded undo copy the live match; only then is it marked as the resumed
    // held match.
    Pool->RestoreUndo();
    m_PlayingHeldQuickPlay = true;
    return true;
}
