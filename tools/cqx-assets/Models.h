// The table scene's models and textures of a room (Models.cpp,
// RoomTextures.cpp) and the look of each room.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ArkWriter.h"
#include "view/cqoFormat.h"

// What makes a room look like itself.
struct RoomLook {
    uint32_t cloth;          // bed cloth
    uint32_t wood;           // rail wood
    uint32_t woodDark;       // rail sides, apron, legs
    uint32_t casting;        // pocket castings
    uint32_t liner;          // pocket liners
    uint32_t cushionShade;   // the shaded turn under the cushion nose
    uint32_t railEdge;       // rail ends and lips
    uint32_t wallA, wallB;   // wall colours
    int wallStyle;           // 0 brick, 1 panels, 2 stripes, 3 concrete, 4 stone, 5 velvet
    uint32_t floorA, floorB;
    int floorStyle;          // 0 planks, 1 carpet, 2 tiles
    uint32_t ceiling;
    uint32_t light;          // colour of the lamp light
    float grain;             // wood grain strength
};

const RoomLook& LookOfRoom(int room);

// The table model of one size (16.16 half width and length).
std::vector<uint8_t> BuildTableModel(int32_t halfWidth, int32_t halfLength, const RoomLook& look);
std::vector<uint8_t> BuildStickModel();

// RoomTextures.cpp: "Table.tga", "Stick.tga", "StickShoot.tga",
// "StickTip.tga", "Wall0.tga" ... "Wall3.tga", "Floor.tga", "Ceiling.tga".
bool AddRoomTextures(int room, ArkWriter& ark);
// "Table.cqo" and "Stick.cqo" of a room.
bool AddRoomModels(int room, ArkWriter& ark);

// BallArt.cpp, members of UI/res.ark: "Numbers.tga", "BallLightMap.tga",
// "BallShadow.tga", "pocket.tga", "Balls44.tga", "Balls52.tga",
// "Balls68.tga".
bool AddBallArt(ArkWriter& ark);
