// The career screens as the rest of the game opens them, and what they
// share: the rows of the career lists and the checked look-ups of a
// career's names.
#pragma once

#include <cstdint>
#include <string>

#include "app/cqScreenKit.h"

class cqMain;
class ssDlgMan;
class ssDialog;
struct cqCareer;
class ssListBox;

// Opens "Career - Select" on the top of `man` (the main menu's Career Play).
void PushCareerSelect(ssDlgMan& man, cqMain& app);
// Opens the career map of the current career (after a career match or a
// movie); nothing without a current career.
void PushCareerMap(ssDlgMan& man, cqMain& app);
// A fresh select screen above `opener` (the new-career and delete screens
// always leave this way).
void cqOpenCareerSelect(ssDialog& opener, cqMain* app);
// The result popup with its text (cut to the popup's 256 characters).
void PushCareerResult(ssDlgMan& man, cqMain& app, const char16_t* text);

// "nickname\tgame type\tdifficulty" of a career. Every value comes from a
// save file: an index out of range shows "?" rather than reading past a
// table, and the nickname stops at its buffer's end.
std::u16string cqCareerRow(const cqMain& app, const cqCareer& career);
// The names of the career's game type and difficulty, "?" out of range.
const char16_t* cqCareerGameName(const cqMain& app, const cqCareer& career);
const char16_t* cqCareerLevelName(const cqMain& app, const cqCareer& career);
// The career's nickname widened to UTF-16.
std::u16string cqCareerNickname(const cqCareer& career);
// The index of the career whose stored (folded) nickname is `folded`, or -1.
int cqFindCareer(const cqMain& app, const char* folded);
// Empties `list` and adds one row per career in list order.
void cqFillCareerList(ssListBox& list, const cqMain& app);

// The bevels of framed pictures and labels around the career screens.
extern const uint32_t cqFrameBevels[5];
