// Keys held across screens in the real program, headless: a key acts, and
// repeats, only in the screen it went down in, so a held Enter or Escape
// never answers or leaves the screen that its own action opened. Enter in
// the "Delete Career" question answers only through an icon the player
// chose (with the arrows, or tapped); 3 and 9 answer it as ever, and an OK
// box still closes on Enter. A key held while the menus come up does
// nothing in them. Each run is checked by the careers it saved
// and by its pictures.
#include <cstdio>
#include <string>
#include <vector>

#include "SavedGame.h"
#include "ShotRun.h"

namespace {

class HeldKeys : public ShotRun {
protected:
    int RunLines(const std::vector<std::string>& lines)
    {
        std::string script;
        for (const std::string& l : lines)
            script += l + "\n";
        std::system(("rm -f " + dir + "/*.png").c_str());
        return Run(script);
    }
    // Three careers, ann, bob and cy, each with a match played.
    void WriteThreeCareers()
    {
        cqCareerList list;
        for (const char* nick : {"ann", "bob", "cy"}) {
            cqCareer* c = list.NewCareer();
            std::snprintf(c->nickname, sizeof c->nickname, "%s", nick);
            c->gameTypeIndex = 2;
            c->matchesPlayed = 1;
        }
        std::system(("rm -rf " + Home() + " && mkdir -p " + Home()).c_str());
        ASSERT_TRUE(SaveCareers(list, cqSaveFolders{Home(), ""}));
    }
    std::vector<std::string> Careers()
    {
        const SavedGame g = ReadSavedGame(Home());
        std::vector<std::string> out;
        if (g.careersResult != cqLoadResult::Loaded)
            return {"(careers not loaded)"};
        for (uint32_t i = 0; i < g.careers.count && i < kMaxCareers; ++i)
            out.emplace_back(g.careers.slots[i].nickname);
        return out;
    }
};

// The first start, by keys: past the welcome pages to Career Play.
const std::vector<std::string> kToCareers = {"wait 6500", "press 3", "press 9", "press enter", "wait 100"};
// On to Career - Delete (below New Career), ann chosen in its list.
std::vector<std::string> ToDeleteWithAnnChosen()
{
    std::vector<std::string> l = kToCareers;
    l.insert(l.end(), {"press down", "press enter", "wait 100", "press down", "wait 100"});
    return l;
}

TEST_F(HeldKeys, EnterHeldOrPressedTwiceInCareerDeleteAsksButNeverAnswers)
{
    // The question as one Enter leaves it: asked, no icon chosen.
    WriteThreeCareers();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> asked = ToDeleteWithAnnChosen();
    asked.insert(asked.end(), {"press enter", "wait 100", "shot asked.png"});
    ASSERT_EQ(RunLines(asked), 0) << Read("out.txt");
    const std::vector<uint32_t> box = Shot("asked.png");
    ASSERT_EQ(Careers(), (std::vector<std::string>{"ann", "bob", "cy"}));

    const struct {
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"held 1.4 s", {"down enter", "wait 1400", "up enter"}},
        {"held 3 s", {"down enter", "wait 3000", "up enter"}},
        {"two short Enters", {"press enter", "wait 100", "press enter"}},
        {"two Enters in one tick", {"press enter", "press enter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteThreeCareers();
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::string> lines = ToDeleteWithAnnChosen();
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        lines.insert(lines.end(), {"wait 100", "shot after.png"});
        ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
        EXPECT_EQ(Careers(), (std::vector<std::string>{"ann", "bob", "cy"}));
        EXPECT_TRUE(Shot("after.png") == box) << "the question is not up as asked, with no icon chosen";
    }
}

// What still answers the question: an icon chosen by the arrows and Enter
// (also after a tap on the question's text), a tap on an icon or its word,
// 3 and 9 (and Escape, as 9). Each No is checked to have closed the box.
TEST_F(HeldKeys, TheQuestionIsAnsweredByAChosenIconATapOr3And9)
{
    const std::vector<std::string> kept = {"ann", "bob", "cy"}, deleted = {"bob", "cy"};
    const struct {
        const char* name;
        std::vector<std::string> keys;
        const std::vector<std::string>& careers;
    } cases[] = {
        {"Right, Enter", {"press right", "wait 100", "press enter"}, deleted},
        {"Left, Right, Enter", {"press left", "press right", "press enter"}, deleted},
        {"Left, Enter", {"press left", "wait 100", "press enter"}, kept},
        {"Right, Left, Enter", {"press right", "press left", "press enter"}, kept},
        {"Yes tapped", {"tap 186 182"}, deleted},
        {"the word Yes tapped", {"tap 214 182"}, deleted},
        {"No tapped", {"tap 46 182"}, kept},
        {"3", {"press 3"}, deleted},
        {"9", {"press 9"}, kept},
        {"Escape", {"press escape"}, kept},
        // A tap on the question's text chooses no icon: the arrows still do.
        {"the text tapped, Right, Enter", {"tap 150 112", "press right", "press enter"}, deleted},
        {"the text tapped, Left, Enter", {"tap 150 112", "press left", "press enter"}, kept},
        // A key held while the question came up answers nothing; one
        // pressed after it answers as ever.
        {"held, then Right, Enter", {"down enter", "wait 1400", "press right", "up enter", "press enter"}, deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteThreeCareers();
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::string> lines = ToDeleteWithAnnChosen();
        if (c.keys.front() != "down enter")
            lines.insert(lines.end(), {"press enter", "wait 100"});
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        // Answered No, the box is gone: 3 on the list asks again (in the
        // box still up it would be Yes).
        if (&c.careers == &kept)
            lines.insert(lines.end(), {"wait 100", "press 3"});
        lines.insert(lines.end(), {"wait 100"});
        ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
        EXPECT_EQ(Careers(), c.careers);
    }
}

// Enter held on the nickname screen accepts the typed name once: the
// new-career screen it goes back to takes none of the held Enter's repeats
// (which pressed Nickname again and accepted an empty nickname), and its
// Done (3) makes the career of the typed name.
TEST_F(HeldKeys, EnterHeldOnTheNicknameScreenKeepsTheTypedName)
{
    std::vector<std::string> lines = kToCareers;
    lines.insert(lines.end(), {"press enter", "wait 100", "press a", "press b", "down enter", "wait 1600",
                               "up enter", "wait 100", "press 3", "wait 100"});
    ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
    EXPECT_EQ(Careers(), (std::vector<std::string>{"ab"}));
}

// The nickname screen opens with the nickname chosen so far: Enters in
// quick succession after typing a name (Done, Nickname again, Done) keep
// it, a letter added goes on from it, and Done with the text emptied
// leaves it as it was.
TEST_F(HeldKeys, TheNicknameScreenOpensWithTheNicknameSoFar)
{
    const struct {
        const char* name;
        std::vector<std::string> keys;
        const char* career;
    } cases[] = {
        {"three Enters", {"press enter", "press enter", "press enter"}, "zed"},
        {"three Enters, a tick apart", {"press enter", "wait 40", "press enter", "wait 40", "press enter"}, "zed"},
        {"a letter added", {"press enter", "wait 100", "press enter", "wait 100", "press a", "press enter"}, "zeda"},
        {"emptied, then Done",
         {"press enter", "wait 100", "press enter", "wait 100", "press backspace", "press backspace",
          "press backspace", "press enter"},
         "zed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf " + Home()).c_str());
        std::vector<std::string> lines = kToCareers;
        lines.insert(lines.end(), {"press enter", "wait 100", "press z", "press e", "press d"});
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        lines.insert(lines.end(), {"wait 100", "press 3", "wait 100"});
        ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
        EXPECT_EQ(Careers(), (std::vector<std::string>{c.career}));
    }
}

// A nickname of one letter is a nickname: typed and accepted with Enter or
// with the word Done, kept when the nickname screen is opened again, or
// what is left of a longer one cut back to its first letter. Done on the
// new-career screen makes the career.
TEST_F(HeldKeys, ANicknameOfOneLetterMakesACareer)
{
    const struct {
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"Enter", {"press z", "press enter"}},
        {"the word Done tapped", {"press z", "tap 280 222"}},
        {"opened again, Enter", {"press z", "press enter", "wait 100", "press enter", "wait 100", "press enter"}},
        {"zed cut back", {"press z", "press e", "press d", "press backspace", "press backspace", "press enter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf " + Home()).c_str());
        std::vector<std::string> lines = kToCareers;
        lines.insert(lines.end(), {"press enter", "wait 100"});
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        lines.insert(lines.end(), {"wait 100", "press 3", "wait 100"});
        ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
        EXPECT_EQ(Careers(), (std::vector<std::string>{"z"}));
    }
}

// Escape held on the nickname screen goes back one screen, to the new
// career as it was chosen (8 Ball, the name typed before); Done makes it.
TEST_F(HeldKeys, EscapeHeldOnTheNicknameScreenGoesBackOneScreen)
{
    std::vector<std::string> lines = kToCareers;
    lines.insert(lines.end(), {"press enter", "wait 100", "press a", "press b", "press enter", "wait 100",
                               "press down", "press right", "press up", "press enter", "wait 100",
                               "down escape", "wait 1400", "up escape", "wait 100", "press 3", "wait 100"});
    ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
    const SavedGame g = ReadSavedGame(Home());
    ASSERT_EQ(g.careersResult, cqLoadResult::Loaded);
    ASSERT_EQ(g.careers.count, 1u);
    EXPECT_STREQ(g.careers.slots[0].nickname, "ab");
    EXPECT_EQ(g.careers.slots[0].gameTypeIndex, 1) << "8 Ball, as chosen before the nickname screen";
}

// The nickname screen shows the words Done and Cancel without the 3 and 9
// balls (3 and 9 type there); a tap on a word works it as the ball did.
TEST_F(HeldKeys, TheNicknameScreensWordsWorkWithoutTheirBalls)
{
    const struct {
        const char* word;
        int x;
        std::vector<std::string> after;
        std::vector<std::string> careers;
    } cases[] = {
        // Done keeps "Ab39" (3 and 9 typed), and 3 makes the career.
        {"Done", 280, {"press 3"}, {"ab39"}},
        // Cancel leaves the nickname as it was; Nickname (Enter) types anew.
        {"Cancel", 62, {"press enter", "wait 100", "press c", "press d", "press enter", "wait 100", "press 3"}, {"cd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::system(("rm -rf " + Home()).c_str());
        std::vector<std::string> lines = kToCareers;
        lines.insert(lines.end(), {"press enter", "wait 100", "press a", "press b", "press 3", "press 9",
                                   "tap " + std::to_string(c.x) + " 222", "wait 100"});
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        lines.push_back("wait 100");
        ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
        EXPECT_EQ(Careers(), c.careers);
    }
}

// An OK box closes on Enter: Start with no career asks for one; Enter
// closes the box and the next Enter works New Career.
TEST_F(HeldKeys, AnOkBoxClosesOnEnter)
{
    std::vector<std::string> lines = kToCareers;
    lines.insert(lines.end(), {"press 3", "wait 100", "press enter", "wait 100", "press enter", "wait 100",
                               "press o", "press k", "press enter", "wait 100", "press 3", "wait 100"});
    ASSERT_EQ(RunLines(lines), 0) << Read("out.txt");
    EXPECT_EQ(Careers(), (std::vector<std::string>{"ok"}));
}

// A key held while the title images give way to the menus went down before
// them: held on past a second there, it neither repeats nor acts on its
// release; the welcome page is as if no key had been touched.
TEST_F(HeldKeys, AKeyHeldWhileTheMenusComeUpDoesNothingThere)
{
    ASSERT_EQ(RunLines({"wait 8100", "shot untouched.png"}), 0) << Read("out.txt");
    const std::vector<uint32_t> untouched = Shot("untouched.png");
    for (const char* key : {"enter", "escape", "down"}) {
        SCOPED_TRACE(key);
        const std::string k = key;
        std::system(("rm -rf " + Home()).c_str());   // a first start again
        ASSERT_EQ(RunLines({"wait 5000", "down " + k, "wait 3000", "up " + k, "wait 100", "shot held.png"}), 0)
            << Read("out.txt");
        EXPECT_TRUE(Shot("held.png") == untouched);
    }
}

}  // namespace
