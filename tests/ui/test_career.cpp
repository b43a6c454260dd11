// The career screens worked by taps and keys as a player does: careers
// created with a nickname typed on the on-screen keyboard and saved at
// once, chosen, deleted; the map with its locked rooms; the opponents with
// their bets and spots; Rack Em; the result popup after a career match.
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "base/ssRand.h"
#include "tests/ui/CareerTestKit.h"
#include "app/cqDlgBill.h"
#include "app/cqDlgCareer.h"
#include "app/cqDlgCareerNew.h"
#include "app/cqDlgMessage.h"
#include "ui/ssKeyboard.h"
#include "ui/ssScrollBar.h"
#include "ui/ssSelector.h"

using namespace careertest;

namespace {

// The careers in the file on disk.
cqCareerList ReadBack(const std::string& docs)
{
    cqCareerList list;
    cqPrefs prefs;
    LoadCareers(list, prefs, cqSaveFolders{docs, std::string()});
    return list;
}

std::u16string Caption(ssDialog* box)
{
    auto* m = dynamic_cast<cqDlgMessage*>(box);
    return m != nullptr ? std::u16string(m->m_Caption) : std::u16string();
}

ssButton* KeyLabelled(ssKeyboard& kb, const char16_t* label)
{
    for (ssButton* k : kb.m_Keys) {
        if (k == nullptr)
            continue;
        const std::u16string t = k->Text();
        if (t.size() == std::char_traits<char16_t>::length(label)) {
            bool same = true;
            for (size_t i = 0; i < t.size(); ++i)
                same = same && (t[i] | 0x20) == (label[i] | 0x20);
            if (same)
                return k;
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Careers: new, select, delete.

TEST_F(Career, NewCareerTypedOnTheKeyboardIsSavedAtOnceInLowerCase)
{
    PushCareerSelect(Stack(), *app);
    ASSERT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
    EXPECT_EQ(app->m_CareerMatch, 1);
    TapChild(7);   // "New Career"
    // The keyboard comes up at once over the new-career screen.
    auto* nick = TopAs<cqDlgNickname>();
    ASSERT_NE(nick, nullptr);
    for (const char16_t* letter : {u"Z", u"E", u"D", u"R", u"A"})
        TapWindow(KeyLabelled(*nick->m_Keyboard, letter));
    // Its Done key closes it and fills the label.
    TapWindow(nick->m_Keyboard->Key(ssKeyDone));
    auto* created = TopAs<cqDlgCareerNew>();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(std::u16string(created->m_Nickname->Text()), u"Zedra");

    // Difficulty "Good Luck" and game type "Straight" by keys alone.
    Press(ssKeyDown);   // Nickname -> Game Type
    Press(ssKeyEnter);
    for (int i = 0; i < 5; ++i)
        Press(ssKeyRight);
    Press(ssKeyDown);
    EXPECT_EQ(created->m_GameType->GetCurSel(), 5);
    Press(ssKeyEnter);
    for (int i = 0; i < 3; ++i)
        Press(ssKeyRight);
    Press(ssKeyDown);
    EXPECT_EQ(created->m_Difficulty->GetCurSel(), 3);
    Press(ssKeyAccept);   // '3': Done

    ASSERT_EQ(app->m_Careers.count, 1u);
    const cqCareerList disk = ReadBack(docs);
    ASSERT_EQ(disk.count, 1u);
    EXPECT_STREQ(disk.slots[0].nickname, "zedra");
    EXPECT_EQ(disk.slots[0].gameTypeIndex, 5);
    EXPECT_EQ(disk.slots[0].difficulty, 3);
    EXPECT_EQ(disk.slots[0].money, 675);
    // A fresh select screen lists it.
    auto* select = TopAs<cqDlgCareerSelect>();
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->m_List->GetCount(), 1);
    EXPECT_EQ(std::u16string(select->m_List->GetItemText(0)), u"zedra\tStraight\tGood Luck");
    // Back on the fresh screen pops every ended screen beneath it.
    Press(ssKeyBack);
    EXPECT_EQ(Top(), nullptr);
    EXPECT_EQ(app->m_CareerMatch, 0);
}

TEST_F(Career, ANewCareerIsTheOneChosenAndANicknameInUseIsRefused)
{
    AddCareer("ann", 0, 0, 75);
    AddCareer("bob", 1, 1, 150);
    app->m_Prefs.careerIndex = 0;
    PushCareerSelect(Stack(), *app);
    TapChild(7);   // "New Career"
    // "Bob" is stored as "bob": the same nickname as a career in the list.
    for (uint32_t key : {uint32_t{'B'}, uint32_t{'O'}, uint32_t{'B'}})
        Press(key);
    Press(ssKeyEnter);    // typed on the computer's keys, Enter accepts
    auto* created = TopAs<cqDlgCareerNew>();
    ASSERT_NE(created, nullptr);
    std::filesystem::remove(docs + "/cqCareers.dat");
    Press(ssKeyAccept);   // Done
    ASSERT_EQ(Caption(Top()), u"Nickname Taken");
    EXPECT_EQ(std::u16string(dynamic_cast<cqDlgMessage*>(Top())->m_Message),
              u"Please Choose Another Nickname for this Career");
    EXPECT_EQ(app->m_Careers.count, 2u);
    EXPECT_FALSE(std::filesystem::exists(docs + "/cqCareers.dat")) << "nothing was saved";
    Press(ssKeyAccept);   // OK: the screen stays with its choices
    ASSERT_EQ(TopAs<cqDlgCareerNew>(), created);

    // Another nickname: the career made is the one chosen, and Start plays it.
    Press(ssKeyEnter);   // "Nickname" has the focus
    auto* nickname = TopAs<cqDlgNickname>();
    ASSERT_NE(nickname, nullptr);
    EXPECT_EQ(std::u16string(nickname->m_Keyboard->EditText()), u"Bob") << "it opens with the nickname so far";
    for (uint32_t key : {uint32_t{8}, uint32_t{8}, uint32_t{8}, uint32_t{'C'}, uint32_t{'Y'}})
        Press(key);
    Press(ssKeyEnter);
    Press(ssKeyAccept);
    auto* select = TopAs<cqDlgCareerSelect>();
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(app->m_Careers.count, 3u);
    EXPECT_STREQ(app->m_Careers.slots[2].nickname, "cy");
    EXPECT_EQ(select->m_List->GetCurSel(), 2);
    app->m_Careers.slots[2].matchesPlayed = 1;   // the map, not the intro
    Press(ssKeyAccept);   // Start
    EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
    EXPECT_EQ(app->m_Career, &app->m_Careers.slots[2]);
    EXPECT_EQ(app->m_Prefs.careerIndex, 2);
}

TEST_F(Career, EmptyNicknameAndCancelKeepTheEarlierChoices)
{
    PushCareerSelect(Stack(), *app);
    TapChild(7);
    auto* nick = TopAs<cqDlgNickname>();
    ASSERT_NE(nick, nullptr);
    // Seventeen letters: the keyboard stops at sixteen.
    for (int i = 0; i < 17; ++i)
        TapWindow(KeyLabelled(*nick->m_Keyboard, u"Q"));
    EXPECT_EQ(std::char_traits<char16_t>::length(nick->m_Keyboard->EditText()), 16u);
    // Escape is Cancel at once (never a page without its keys), and the
    // label keeps its earlier (empty) text.
    Press(ssKeyEscape);
    auto* created = TopAs<cqDlgCareerNew>();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_Nickname->Text()[0], 0);
    Press(ssKeyAccept);
    EXPECT_EQ(Caption(Top()), u"Empty Nickname");
    EXPECT_EQ(app->m_Careers.count, 0u);
    Press(ssKeyAccept);   // OK
    EXPECT_EQ(TopAs<cqDlgCareerNew>(), created);
    // Cancel returns to a fresh select screen.
    Press(ssKeyBack);
    EXPECT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
}

TEST_F(Career, SelectionFollowsTheCurrentCareerIndex)
{
    AddCareer("ann", 0, 0, 75);
    AddCareer("bob", 1, 1, 150);
    AddCareer("cy", 2, 2, 300);
    struct Case {
        uint8_t index;
        int selected;
    } cases[] = {{0, 0}, {2, 2}, {3, 0}, {200, 0}};   // the last played, else the first
    for (const Case& c : cases) {
        app->m_Prefs.careerIndex = c.index;
        PushCareerSelect(Stack(), *app);
        EXPECT_EQ(TopAs<cqDlgCareerSelect>()->m_List->GetCurSel(), c.selected) << int(c.index);
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
    // Without a selection Start says why and starts nothing.
    app->m_Prefs.careerIndex = 0;
    PushCareerSelect(Stack(), *app);
    ssDialog* select = Top();
    TopAs<cqDlgCareerSelect>()->m_List->SetCurSel(-1);
    Press(ssKeyAccept);
    EXPECT_EQ(Caption(Top()), u"No Career Selected");
    Press(ssKeyAccept);
    EXPECT_EQ(Top(), select);
    EXPECT_EQ(app->m_Career, nullptr);
}

TEST_F(Career, NoCareerBoxOnStartAndDelete)
{
    PushCareerSelect(Stack(), *app);
    for (uint32_t id : {3u, 8u}) {
        TapChild(id);
        EXPECT_EQ(Caption(Top()), u"No Career Available") << id;
        Press(ssKeyAccept);
        EXPECT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
    }
}

TEST_F(Career, DeleteRemovesOnlyTheChosenCareerAndSavesEveryTime)
{
    AddCareer("ann", 0, 0, 75);
    AddCareer("bob", 1, 1, 150);
    AddCareer("cy", 2, 2, 300);
    PushCareerSelect(Stack(), *app);
    TapChild(8);   // "Delete Career"
    auto* del = TopAs<cqDlgCareerDelete>();
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->m_List->GetCount(), 3);
    EXPECT_EQ(del->m_List->GetCurSel(), -1);
    // Delete with no row chosen deletes nothing, still writes the file and
    // returns to a fresh select screen.
    std::filesystem::remove(docs + "/cqCareers.dat");
    TapChild(3);
    EXPECT_EQ(app->m_Careers.count, 3u);
    EXPECT_EQ(ReadBack(docs).count, 3u);
    ASSERT_NE(TopAs<cqDlgCareerSelect>(), nullptr);

    // Now choose "bob" with a tap on its row and delete it.
    TapChild(8);
    del = TopAs<cqDlgCareerDelete>();
    ASSERT_NE(del, nullptr);
    const ssRect r = del->m_List->m_Screen;
    const int row = del->m_List->m_RowHeight;
    ASSERT_GT(row, 0);
    Tap(r.left + 30, r.top + del->m_List->m_Margin.y + row + row / 2);
    ASSERT_EQ(del->m_List->GetCurSel(), 1);
    TapChild(3);
    ASSERT_EQ(Caption(Top()), u"Delete Career");
    TapChild(4);   // Yes
    const cqCareerList disk = ReadBack(docs);
    ASSERT_EQ(disk.count, 2u);
    EXPECT_STREQ(disk.slots[0].nickname, "ann");
    EXPECT_STREQ(disk.slots[1].nickname, "cy");
    // '9' in the delete list goes back to a fresh select screen.
    TapChild(8);
    ASSERT_NE(TopAs<cqDlgCareerDelete>(), nullptr);
    Press(ssKeyBack);
    EXPECT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
    EXPECT_EQ(app->m_Careers.count, 2u);
}

TEST_F(Career, DeletingACareerAsksFirstAndKeepsTheChosenCareerChosen)
{
    struct Case {
        int row;                  // the row deleted
        const char* chosenAfter;  // the career chosen on the fresh select screen
    } cases[] = {{0, "cy"}, {1, "cy"}, {3, "cy"}, {2, "ann"}};   // "cy" is current
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        app->m_Careers.Clear();
        for (const char* nick : {"ann", "bob", "cy", "dee"})
            AddCareer(nick, 2, 1, 150);
        app->m_Prefs.careerIndex = 2;
        PushCareerSelect(Stack(), *app);
        TapChild(8);   // "Delete Career"
        auto* del = TopAs<cqDlgCareerDelete>();
        ASSERT_NE(del, nullptr);
        del->m_List->SetCurSel(c.row);
        std::filesystem::remove(docs + "/cqCareers.dat");
        // The question names the career; '9' (No) keeps it and the list.
        Press(ssKeyAccept);
        auto* box = dynamic_cast<cqDlgMessage*>(Top());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(std::u16string(box->m_Caption), u"Delete Career");
        const std::u16string nick(app->m_Careers.slots[c.row].nickname,
                                  app->m_Careers.slots[c.row].nickname + std::strlen(app->m_Careers.slots[c.row].nickname));
        EXPECT_EQ(std::u16string(box->m_Message), u"Delete the career '" + nick + u"' (9-Ball, Medium)? It cannot be undone.");
        EXPECT_EQ(std::u16string(box->m_YesLabel->Text()), u"Yes");
        Press(ssKeyBack);
        EXPECT_EQ(TopAs<cqDlgCareerDelete>(), del);
        EXPECT_EQ(app->m_Careers.count, 4u);
        EXPECT_FALSE(std::filesystem::exists(docs + "/cqCareers.dat"));
        EXPECT_EQ(del->m_List->GetCurSel(), c.row);
        // Enter in the list asks again; '3' is Yes.
        Press(ssKeyEnter);
        ASSERT_NE(dynamic_cast<cqDlgMessage*>(Top()), nullptr);
        Press(ssKeyAccept);
        ASSERT_EQ(ReadBack(docs).count, 3u);
        auto* select = TopAs<cqDlgCareerSelect>();
        ASSERT_NE(select, nullptr);
        const int row = select->m_List->GetCurSel();
        ASSERT_GE(row, 0);
        EXPECT_STREQ(app->m_Careers.slots[row].nickname, c.chosenAfter);
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
}

TEST_F(Career, NoSeventeenthCareer)
{
    for (int i = 0; i < 16; ++i)
        AddCareer("x", 0, 0, 75);
    PushCareerSelect(Stack(), *app);
    TapChild(7);
    EXPECT_EQ(Caption(Top()), u"Too Many Careers");
    EXPECT_EQ(app->m_Careers.count, 16u);
}

TEST_F(Career, RowsOfDamagedCareersStayInTheirTables)
{
    cqCareer& c = AddCareer("", 0, 0, 75);
    std::memset(c.nickname, 'k', sizeof c.nickname);   // no terminator
    c.gameTypeIndex = 9;
    c.difficulty = 7;
    EXPECT_EQ(cqCareerRow(*app, c), std::u16string(32, u'k') + u"\t?\t?");
}

TEST_F(Career, StartPlaysTheIntroUntilAGameIsPlayedThenOpensTheMap)
{
    AddCareer("ann", 0, 0, 75);
    app->m_Prefs.careerIndex = 0;
    PushCareerSelect(Stack(), *app);
    auto* select = TopAs<cqDlgCareerSelect>();
    select->m_List->SetCurSel(0);
    Press(ssKeyAccept);
    // No movie player here: the flow goes straight to what follows the movie.
    EXPECT_EQ(app->m_Career, &app->m_Careers.slots[0]);
    EXPECT_EQ(Top(), nullptr);
    EXPECT_EQ(app->m_State, cqStateAfterMovie);

    app->m_State = cqStateMenus;
    app->m_Careers.slots[0].matchesPlayed = 1;
    PushCareerSelect(Stack(), *app);
    TopAs<cqDlgCareerSelect>()->m_List->SetCurSel(0);
    Press(ssKeyAccept);
    EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
    Press(ssKeyBack);   // the map's Back returns to the select screen
    EXPECT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
}

TEST_F(Career, StartResumesAHeldMatch)
{
    cqCareer& c = AddCareer("ann", 2, 1, 400);
    c.matchesPlayed = 3;
    c.matchOnHold = 1;
    c.setup.gameTypeIndex = 2;
    c.setup.gameCode = GameCodeOfIndex(2, 0);
    c.setup.player1 = 5;
    c.setup.player2 = 57;
    c.setup.room = 1;
    c.setup.race = 5;
    {
        cqPool held;
        held.ResetMatch();
        held.NewRack(cqGameNineBall);
        held.SaveGameState(c.stream, kRosterCareerPlayer, 57);
    }
    app->m_Prefs.careerIndex = 0;
    PushCareerSelect(Stack(), *app);
    TopAs<cqDlgCareerSelect>()->m_List->SetCurSel(0);
    TapChild(3);
    EXPECT_EQ(Top(), nullptr);
    EXPECT_EQ(app->m_State, cqStateAllocate);
    EXPECT_EQ(app->m_StartModeRequest, 3u);
    EXPECT_EQ(app->m_StartMode, 3u);
    EXPECT_EQ(app->m_AfterMatch, 0u);
    EXPECT_EQ(app->m_Setup.player1, kRosterCareerPlayer);
    EXPECT_EQ(app->m_Setup.player2, 57);
    EXPECT_STREQ(app->m_Roster.CareerNickname(), "ann");
}

// A held match whose stream fails its checks is no held match: the career
// goes on to the map, the hold dropped and kept so, nothing charged.
TEST_F(Career, StartDropsAHeldMatchWithADamagedStream)
{
    cqCareer& c = AddCareer("ann", 2, 1, 400);
    c.matchesPlayed = 3;
    c.matchOnHold = 1;
    c.setup.gameTypeIndex = 2;
    c.setup.gameCode = GameCodeOfIndex(2, 0);
    c.setup.player2 = 57;
    c.setup.room = 1;
    c.setup.race = 5;
    cqPool held;
    held.ResetMatch();
    held.NewRack(cqGameNineBall);
    held.SaveGameState(c.stream, kRosterCareerPlayer, 57);
    c.stream[88] = 0;   // a race of 0: a match that never ends
    c.stream[89] = 0;
    app->m_Prefs.careerIndex = 0;
    PushCareerSelect(Stack(), *app);
    TopAs<cqDlgCareerSelect>()->m_List->SetCurSel(0);
    TapChild(3);
    EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
    EXPECT_NE(app->m_State, cqStateAllocate);
    EXPECT_EQ(c.matchOnHold, 0);
    EXPECT_EQ(c.money, 400);
    EXPECT_EQ(c.matchesPlayed, 3);
    cqCareerList saved;
    cqPrefs prefs;
    LoadCareers(saved, prefs, cqSaveFolders{docs, ""});
    ASSERT_EQ(saved.count, 1u);
    EXPECT_EQ(saved.slots[0].matchOnHold, 0);
}

// ---------------------------------------------------------------------------
// The map.

TEST_F(Career, MapLocksTheRoomsNotReached)
{
    for (int reached : {0, 2, 5, 6}) {
        app->m_Career = &AddCareer("ann", 0, 0, 75, reached);
        PushCareerMap(Stack(), *app);
        auto* map = TopAs<cqDlgCareerMap>();
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->m_Icons[0]->IsVisible());
        for (int r = 1; r < 6; ++r) {
            EXPECT_EQ(map->m_Icons[r]->IsVisible(), reached >= r) << reached << " " << r;
            EXPECT_EQ(map->m_Locks[r]->IsVisible(), reached < r) << reached << " " << r;
        }
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
}

TEST_F(Career, MapOpensRoomsByTapAndByKeys)
{
    app->m_Career = &AddCareer("ann", 0, 0, 75, 2);
    PushCareerMap(Stack(), *app);
    auto* map = TopAs<cqDlgCareerMap>();
    // Tapping a locked room does nothing: its lock lies over it.
    TapWindow(map->m_Locks[3]);
    EXPECT_EQ(Top(), map);
    // Tapping an open room opens it at once.
    TapWindow(map->m_Icons[2]);
    auto* opp = TopAs<cqDlgOpponents>();
    ASSERT_NE(opp, nullptr);
    EXPECT_EQ(opp->m_Room, 2u);
    EXPECT_EQ(app->m_Prefs.mapRoom, 2);
    Press(ssKeyBack);   // Leave Room
    EXPECT_EQ(Top(), map);
    // The room tapped had the focus: up from room 2 would be room 3, which is
    // locked, so the focus stays; down goes to room 1 and its preview.
    Press(ssKeyDown);
    EXPECT_EQ(map->m_SelectedRoom, 1u);
    EXPECT_EQ(std::u16string(map->m_Caption->Text()), u"The Drossway");
    Press(ssKeyUp);
    Press(ssKeyUp);
    EXPECT_EQ(map->m_SelectedRoom, 2u);
    Press(ssKeyAccept);
    opp = TopAs<cqDlgOpponents>();
    ASSERT_NE(opp, nullptr);
    EXPECT_EQ(opp->m_Room, 2u);
}

// ---------------------------------------------------------------------------
// Opponents.

TEST_F(Career, OpponentRowsCarryTheBetsAndSpotsTheMatchUses)
{
    struct Case {
        int room, game, difficulty, rows;
        int32_t money;
        const char16_t* head;
    } cases[] = {
        {0, 2, 3, 6, 120, u"Spot (3)"},   {0, 5, 0, 6, 75, u"Spot (15)"},  {3, 1, 1, 6, 100000, u"Spot (8)"},
        {5, 0, 2, 1, 5000, u"Spot (11)"}, {4, 5, 2, 6, 900, u"Spot (75)"},
    };
    SeedRand(7);
    int evenRows = 0;
    for (const Case& k : cases) {
        app->m_Careers.Clear();
        app->m_Career = &AddCareer("ann", k.game, k.difficulty, k.money, 5);
        app->m_Career->rating = 1400;
        app->m_Prefs.mapRoom = 0;
        PushCareerMap(Stack(), *app);
        auto* map = TopAs<cqDlgCareerMap>();
        map->m_SelectedRoom = static_cast<uint32_t>(k.room);
        map->OnEnter();
        auto* opp = TopAs<cqDlgOpponents>();
        ASSERT_NE(opp, nullptr);
        ASSERT_EQ(opp->m_List->GetCount(), k.rows) << k.room;
        EXPECT_EQ(std::u16string(opp->m_SpotHead->Text()), k.head);
        const int mult = cqBetMultiplier[k.difficulty];
        const uint32_t boss = kRoomBoss[k.room];
        // Row 0 is the boss at its high bet times the multiplier.
        EXPECT_EQ(opp->m_List->GetItemData(0), boss);
        EXPECT_EQ(opp->m_Rows[0].bet, app->m_Roster[boss].highBet * mult);
        const int race = k.game == 5 ? cqRoomPointsTarget[k.room] : cqRoomRace[k.room];
        for (int i = 0; i < opp->m_List->GetCount(); ++i) {
            opp->m_List->SetCurSel(i);
            const cqOpponentRow* rec = opp->SelectedRecord();
            ASSERT_NE(rec, nullptr);
            const cqRosterEntry& who = app->m_Roster[static_cast<uint32_t>(rec->roster)];
            EXPECT_EQ(who.room, k.room);
            // The text shows exactly the record's bet and spot.
            const std::u16string text = opp->m_List->GetItemText(i);
            // A match without a spot says so: never "Get 0".
            const std::u16string spot = rec->give != 0 ? FormatString(u"Give %d", rec->give)
                                        : rec->get != 0 ? FormatString(u"Get %d", rec->get)
                                                        : std::u16string(u"Even");
            evenRows += rec->give == 0 && rec->get == 0;
            EXPECT_EQ(text.find(u" 0\t"), std::u16string::npos) << Narrow(text.c_str());
            std::u16string needle(u"\t");
            needle.append(FormatMoney(rec->bet)).append(u"\t").append(spot).append(u"\t");
            EXPECT_NE(text.find(needle), std::u16string::npos)
                << Narrow(text.c_str());
            // The spots are the handicap of the two ratings.
            uint16_t get = 0, give = 0;
            app->ComputeHandicap(get, give, race, 1400, who.rating);
            EXPECT_EQ(rec->get, get);
            EXPECT_EQ(rec->give, give);
            if (i > 0) {
                EXPECT_NE(rec->roster, static_cast<int32_t>(boss));
                EXPECT_EQ(rec->bet % 5, 0);
                EXPECT_GT(rec->bet, 0);
            }
        }
        if (k.room == 0) {
            // The fourth drawn bets 50 times the multiplier, at most the money.
            EXPECT_EQ(opp->m_Rows[4].bet, std::min(50 * mult, k.money));
        }
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
    EXPECT_GT(evenRows, 0) << "no row without a spot was seen";
}

TEST_F(Career, RackEmNeedsTheMoneyAndFillsTheMatch)
{
    app->m_Career = &AddCareer("ann", 5, 3, 5000, 0);
    app->m_Career->rating = 1200;
    PushCareerMap(Stack(), *app);
    TopAs<cqDlgCareerMap>()->OnEnter();
    auto* opp = TopAs<cqDlgOpponents>();
    ASSERT_NE(opp, nullptr);
    EXPECT_EQ(std::u16string(opp->m_Money->Text()), u"You Have: $5,000");
    EXPECT_EQ(std::u16string(opp->m_Rank->Text()), u"Your Rank: D (1200)");
    // The boss of the first room on Good Luck: 500 x 10, exactly the money.
    ASSERT_EQ(opp->m_Rows[0].bet, 5000);
    app->m_Career->money = 4999;
    opp->m_List->SetCurSel(0);
    Press(ssKeyAccept);
    EXPECT_EQ(Caption(Top()), u"Check your wallet!!");
    Press(ssKeyAccept);
    ASSERT_EQ(Top(), opp);
    app->m_Career->money = 5000;
    const cqOpponentRow rec = opp->m_Rows[0];
    TapChild(5);   // Rack Em
    EXPECT_EQ(Top(), nullptr);
    const cqMatchSetup& s = app->m_Setup;
    EXPECT_EQ(s.gameTypeIndex, 5);
    EXPECT_EQ(s.race, 1);
    EXPECT_EQ(s.pointsGoal, 15);
    EXPECT_EQ(s.room, 0);
    EXPECT_EQ(s.opponentKind, cqOpponentComputer);
    EXPECT_EQ(s.player1, kRosterCareerPlayer);
    EXPECT_EQ(s.player2, kRoomBoss[0]);
    EXPECT_EQ(s.spots1, rec.get);
    EXPECT_EQ(s.spots2, rec.give);
    const cqCareer& c = *app->m_Career;
    EXPECT_EQ(c.stake, 5000);
    EXPECT_EQ(c.opponentRow, 0);
    EXPECT_EQ(c.matchRoom, 0);
    EXPECT_EQ(c.setup.player2, kRoomBoss[0]);
    EXPECT_EQ(app->m_AfterMatch, 2u);
    EXPECT_EQ(app->m_StartModeRequest, 0u);
    EXPECT_EQ(app->m_State, cqStateAllocate);
    EXPECT_STREQ(app->m_Roster.CareerNickname(), "ann");
}

TEST_F(Career, RandomDrawEndsWithTooFewCandidates)
{
    // A roster whose room 1 holds only two players besides its boss.
    app->m_Career = &AddCareer("ann", 0, 0, 75, 5);
    int kept = 0;
    for (uint32_t i = 0; i < kRosterOpponents; ++i)
        if (app->m_Roster[i].room == 1 && i != kRoomBoss[1] && kept++ >= 2)
            app->m_Roster[i].room = 4;
    PushCareerMap(Stack(), *app);
    auto* map = TopAs<cqDlgCareerMap>();
    map->m_SelectedRoom = 1;
    map->OnEnter();
    auto* opp = TopAs<cqDlgOpponents>();
    ASSERT_NE(opp, nullptr);
    EXPECT_EQ(opp->m_List->GetCount(), 3);
}

// ---------------------------------------------------------------------------
// The result popup.

TEST_F(Career, ResultPopupClosesWithEitherKey)
{
    for (uint32_t key : {ssKeyAccept, ssKeyBack}) {
        app->m_Career = &AddCareer("ann", 0, 0, 75, 1);
        PushCareerMap(Stack(), *app);
        host->PushResultBox(u"You won $100");
        auto* bill = TopAs<cqDlgBill>();
        ASSERT_NE(bill, nullptr);
        EXPECT_EQ(std::u16string(bill->m_Label->Text()), u"You won $100");
        Press(key);
        EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
        Stack().PopAll();
        Stack().DeleteDeferred();
    }
}

// ---------------------------------------------------------------------------
// A career match through the game flow: Rack Em, the match (a stand-in that
// ends at once with the score the test sets), the result.

class CareerFlow : public Career {
protected:
    void SetUp() override
    {
        Career::SetUp();
        if (IsSkipped())
            return;
        pool = std::make_unique<cqPool>();
        app->Pool = pool.get();
        match.app = app.get();
        app->SetMatchHost(&match);
    }
    void TearDown() override
    {
        if (app)
            app->Pool = nullptr;
        Career::TearDown();
        pool.reset();
    }
    void Tick()
    {
        ssEvent ev{ssMsgKeyUp, 0, 0, now};
        now += 32;
        app->HandleEvent(ev);
    }
    // From the select screen to Rack Em on opponent row `row` of room `room`.
    void RackEm(int room, int row)
    {
        PushCareerSelect(Stack(), *app);
        TopAs<cqDlgCareerSelect>()->m_List->SetCurSel(0);
        Press(ssKeyAccept);   // Start: the map
        auto* map = TopAs<cqDlgCareerMap>();
        ASSERT_NE(map, nullptr);
        TapWindow(map->m_Icons[room]);
        auto* opp = TopAs<cqDlgOpponents>();
        ASSERT_NE(opp, nullptr);
        opp->m_List->SetCurSel(row);
        stake = opp->SelectedRecord()->bet;
        opponent = opp->SelectedRecord()->roster;
        const int started = match.started;
        Press(ssKeyAccept);   // Rack Em
        ASSERT_EQ(app->m_State, cqStateAllocate);
        Tick();   // allocate
        Tick();   // start
        EXPECT_EQ(match.started, started + 1);
        EXPECT_EQ(app->m_State, cqStateInMatch);
    }
    // The match ends with the career player winning or losing.
    void Finish(bool won)
    {
        match.wins = [won] { return won; };
        Tick();
    }

    std::unique_ptr<cqPool> pool;
    InstantMatch match;
    int32_t stake = 0;
    int32_t opponent = 0;
};

TEST_F(CareerFlow, MoneyMatchWonAndLostMoveTheMoneyAndAreKept)
{
    cqCareer& c = AddCareer("ann", 2, 1, 5000, 1);
    c.matchesPlayed = 2;
    app->m_Prefs.careerIndex = 0;
    RackEm(1, 2);
    Finish(true);
    // The result box over the map over the main menu.
    auto* bill = TopAs<cqDlgBill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(std::u16string(bill->m_Label->Text()), u"You won " + FormatMoney(stake));
    Press(ssKeyBack);
    EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
    EXPECT_EQ(ReadBack(docs).slots[0].money, 5000 + stake);
    EXPECT_EQ(ReadBack(docs).slots[0].matchesWon, 1);

    Stack().PopAll();
    const int32_t before = app->m_Careers.slots[0].money;
    RackEm(1, 3);
    Finish(false);
    bill = TopAs<cqDlgBill>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(std::u16string(bill->m_Label->Text()), u"You lost " + FormatMoney(stake) + u".  Better luck next time.");
    Press(ssKeyAccept);
    EXPECT_NE(TopAs<cqDlgCareerMap>(), nullptr);
    const cqCareerList disk = ReadBack(docs);
    EXPECT_EQ(disk.slots[0].money, before - stake);
    EXPECT_EQ(disk.slots[0].matchesPlayed, 4);
    EXPECT_EQ(disk.slots[0].roomReached, 1);
}

TEST_F(CareerFlow, BeatingTheBossOpensTheNextRoom)
{
    cqCareer& c = AddCareer("ann", 0, 0, 1000, 0);
    c.matchesPlayed = 2;
    app->m_Prefs.careerIndex = 0;
    RackEm(0, 0);
    EXPECT_EQ(opponent, kRoomBoss[0]);
    Finish(true);
    // No box: the room's movie (none here), then the menu and the map.
    EXPECT_EQ(app->m_State, cqStateAfterMovie);
    Tick();
    auto* map = TopAs<cqDlgCareerMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->m_Icons[1]->IsVisible());
    EXPECT_FALSE(map->m_Locks[1]->IsVisible());
    EXPECT_FALSE(map->m_Icons[2]->IsVisible());
    const cqCareerList disk = ReadBack(docs);
    EXPECT_EQ(disk.slots[0].roomReached, 1);
    EXPECT_EQ(disk.slots[0].money, 1000 + 500);
}

// A save that fails in the menus is said at once, over the screen it failed
// on, by what it lost: the careers' (New Career's Done saves them) as the
// careers, the preferences' as the settings, the player records' as
// themselves.
TEST_F(CareerFlow, AFailedSaveIsSaidByWhatItLost)
{
    PushCareerSelect(Stack(), *app);
    const struct {
        const char* file;
        std::function<void()> save;
        const char16_t* text;
    } cases[] = {
        {kCareerFileName,
         [&] {
             TapChild(7);   // New Career: the nickname's keyboard
             Press('Z');
             Press(ssKeyEnter);
             Press(ssKeyAccept);   // Done
         },
         u"The careers could not be saved. What was saved before is kept."},
        {kPrefFileName, [&] { app->SavePrefs(); }, u"The settings could not be saved. What was saved before is kept."},
        {kPlayersFileName, [&] { app->SavePlayers(); },
         u"The player records could not be saved. What was saved before is kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string inTheWay = docs + "/" + c.file + ".tmp";
        std::filesystem::create_directories(inTheWay + "/in-the-way");
        c.save();
        ssDialog* under = Top();
        ASSERT_NE(TopAs<cqDlgCareerSelect>(), nullptr);
        Tick();
        ASSERT_EQ(Caption(Top()), u"Not Saved");
        EXPECT_EQ(std::u16string(dynamic_cast<cqDlgMessage*>(Top())->m_Message), c.text);
        Press(ssKeyEnter);   // OK
        EXPECT_EQ(Top(), under);
        std::filesystem::remove_all(inTheWay);
    }
    EXPECT_EQ(app->m_Careers.count, 1u) << "the career is kept in memory";
}

// A box that falls due while a key pressed on the screen is still down
// waits for the key's release: the key acts on the screen it was pressed
// on (it would otherwise be the box's), and the box comes after it.
TEST_F(CareerFlow, ABoxWaitsForAKeyPressedOnTheScreenBelow)
{
    PushCareerSelect(Stack(), *app);
    auto* select = TopAs<cqDlgCareerSelect>();
    ASSERT_NE(select, nullptr);
    const ssWindow* before = select->m_FocusChild;
    std::filesystem::create_directories(docs + "/cqPref.dat.tmp/in-the-way");
    ssEvent down{ssMsgKeyDown, ssKeyDown, 0, now};
    app->HandleEvent(down);
    app->SavePrefs();
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Top(), select) << "the box came up while the key was down";
    ssEvent up{ssMsgKeyUp, ssKeyDown, 0, now};
    app->HandleEvent(up);
    EXPECT_NE(select->m_FocusChild, before) << "the key did nothing";
    EXPECT_EQ(Caption(Top()), u"Not Saved");
}

TEST_F(Career, BackKeyInTheSelectListLeavesAtOnce)
{
    AddCareer("ann", 0, 0, 75);
    auto* below = new uitest::RecordingDialog;   // the main menu's place
    below->Create(&Disp(), nullptr, uitest::Norm(0, 0, 1, 1), u"", 0, ssStyleVisible, 0, 500, 0);
    Stack().PushDialog(below, 0);
    PushCareerSelect(Stack(), *app);
    auto* select = TopAs<cqDlgCareerSelect>();
    Press(ssKeyUp);   // "New Career" -> the list, which takes the keys
    ASSERT_EQ(select->m_FocusChild, select->m_List);
    Press(ssKeyDown);
    EXPECT_EQ(select->m_List->GetCurSel(), 0);
    Press(ssKeyBack);
    EXPECT_EQ(Top(), below);
    EXPECT_EQ(app->m_CareerMatch, 0);
}
