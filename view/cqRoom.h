// cqRoom: the textured box around the table: four walls, a ceiling and a
// floor, each a coarse grid of textured quads behind a four-corner
// visibility test.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"

class ssDisplay;
class ssTexture;

struct cqRoomSurface {
    uint16_t faceCount = 0;
    uint16_t vertexCount = 0;
    ssTexture* texture = nullptr;
    ssVertex vertices[25] = {};
    ssTexQuad faces[16] = {};
    ssVertex testVertices[4] = {};
    ssTexQuad testFace = {};
    ssVertexBuffer* gridBuffer = nullptr;
    ssVertexBuffer* testBuffer = nullptr;
};

class cqRoom {
public:
    enum { kWall0, kWall1, kWall2, kWall3, kCeiling, kFloor, kSurfaces };

    cqRoom() = default;
    ~cqRoom();
    cqRoom(const cqRoom&) = delete;
    cqRoom& operator=(const cqRoom&) = delete;

    // Loads the six textures of "<room>.ark" in "Rooms" and builds the box.
    int Load(ssDisplay* display, int sizeX, int sizeZ, int height, const char16_t* room);
    // Builds the surfaces from the textures already set (the tests).
    void Build();
    int Draw(int transform);
    // What Draw does to the display's vertices and texture, drawing nothing
    // (the picture is kept from an earlier frame).
    int Prepare(int transform);
    void Free();

    ssDisplay* m_Display = nullptr;
    cqRoomSurface m_Surfaces[kSurfaces];
    int32_t m_SizeX = 0, m_SizeZ = 0, m_Height = 0;
    // Wall0 .. Wall3, Floor, Ceiling.
    ssTexture* m_Textures[6] = {};
    int32_t m_Position[3] = {0, 0, 0};
    ssMatrix m_Matrix = {};

private:
    // Draw (draw) or Prepare (no primitive drawn).
    int Walk(int transform, bool draw);
    void BuildWall(cqRoomSurface& s, ssTexture* tex, int record);
    void BuildSlab(cqRoomSurface& s, ssTexture* tex, bool floor);
    void Register(cqRoomSurface& s);
};
