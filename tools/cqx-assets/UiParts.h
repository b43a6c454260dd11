// Builders of groups of UI/res.ark members, each in its own file and called
// from BuildUiArchive. Each returns false (after saying why on stderr) when
// a member cannot be made.
#pragma once

#include "base/ArkWriter.h"

// Fonts.cpp: "Small Fonts6.fnt", "Small Fonts7.fnt", "Tahoma8.fnt",
// "Cornerstone8.fnt", "Cornerstone10.fnt", "Cornerstone12.fnt".
bool AddFonts(ArkWriter& ark);
// TitleArt.cpp: "Brontal.tga" (the maker's title card) and "Copyright.tga"
// (the game's title and credits card), 320 x 240.
bool AddTitleArt(ArkWriter& ark);
// UiToolkitArt.cpp: "Home.tga" and "Back.tga" (the accept and back icons,
// 24 x 24) and "Glow.tga" (the focus glow of pictures, 40 x 40, with alpha).
bool AddUiToolkitArt(ArkWriter& ark);
// MenuArt.cpp: the menu screens' backdrops ("Tarrowick.tga", "MainMenu.tga"),
// the room previews "Select<Room>.tga", the game pictures ("6ball.tga" ...),
// "1Player.tga", "2Player.tga" and the keypad "keys.tga".
bool AddMenuArt(ArkWriter& ark);
// Portraits.cpp: "<nickname>.tga" for each computer opponent of the roster.
bool AddPortraits(ArkWriter& ark);
// Sounds.cpp: the thirteen sound effects "rack.wav", "b_easy.wav" ...
// "p_hard.wav", 8-bit mono 8000 Hz canonical WAVs.
bool AddSoundEffects(ArkWriter& ark);
// CareerArt.cpp: "CareerMap.tga", the room markers "1_small.tga" ... "6_small.tga",
// "LockedRoom.tga" and the result popup's "Bill.tga".
bool AddCareerArt(ArkWriter& ark);
// BarArt.cpp: the match's button bar "ButtonBar.tga", "ButtonBarS.tga" (460 x
// 28) and "BBar240.tga", "BBar240S.tga" (350 x 22): ten icon slices each.
bool AddButtonBarArt(ArkWriter& ark);
