// cqTableModel: the pool table of a room, read from "Table.cqo". Its parts
// become the display's face records; every corner of every part is welded
// into one shared vertex pool, transformed once per full frame; the loader
// adds a stretched copy of the bed (the pocket floors), the six pocket
// shadows and the eighteen rail diamonds, and cuts the rails into the six
// rail groups that the scene interleaves with the balls.
//
// The file is checked whole before anything is built (part count, part
// types, face counts, index ranges, face-block sizes); a missing or damaged
// file leaves an empty model whose draw passes draw nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/ssGfxTypes.h"
#include "view/cqModel.h"
#include "view/cqoFormat.h"

class ssDisplay;
class ssTexture;
class cqPool;
struct ssVertexBuffer;


class cqTableModel {
public:
    // Parts in the file, and the two the loader adds.
    static constexpr int kFileParts = 16;
    static constexpr int kBedCopyPart = 16;
    static constexpr int kPocketPart = 17;
    static constexpr int kParts = 18;
    static constexpr int kDiamonds = 18;
    static constexpr int kGroups = 6;

    cqTableModel();
    ~cqTableModel();
    cqTableModel(const cqTableModel&) = delete;
    cqTableModel& operator=(const cqTableModel&) = delete;

    void SetTextures(ssDisplay* display, ssTexture* table, ssTexture* pocket);
    void SetPool(cqPool* pool) { m_Pool = pool; }

    // 1 when the model was read and built; 0 (nothing built) when the file
    // cannot be opened through the display's archives or is not a table.
    int Load(const char16_t* name, const char16_t* folder, const char16_t* archive);
    // The same from bytes in memory; `error` says why a file was refused.
    int LoadFromMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
    // Needs the game object's half sizes; does nothing on an empty model.
    // Also sorts the faces of the table's outside by the sides they stand
    // beyond (DrawOutside).
    void InitDiamonds();

    void DrawBase(int full);
    // What DrawBase does to the vertices and the texture, drawing nothing.
    void PrepareBase(int full);
    // The table's own vertices (with `full`) and texture as DrawBase leaves
    // them, the diamonds' left alone: what the cloth needs drawn before the base.
    void MakeVertices(int full);
    // The state DrawTextured and DrawRails leave: span mode 0, the table
    // texture.
    void EndTableState();
    // DrawTextured is the pocket shadows, then the cloth.
    void DrawTextured();
    void DrawPocketShades();
    void DrawCloth();
    void DrawRails();
    void DrawRailsAll();
    void DrawRailGroup(int group);
    // Sides of the table, as bits: the -z end, the -x side, the +x side,
    // the +z end.
    enum : unsigned { kBeyondMinusZ = 1, kBeyondMinusX = 2, kBeyondPlusX = 4, kBeyondPlusZ = 8 };
    // The faces drawn before the balls that lie wholly beyond the table's
    // edge on one of the sides in `sides` and not wholly under the balls'
    // lowest point (as the apron and the legs do), in the order the
    // background draws them. Every ball outside the rails' zones lies on
    // the table's side of that edge: for a camera beyond it too, these
    // faces stand in front of such a ball, so drawn after it they hide
    // what they cover of it. They come in two sets:
    // DrawOutside: the body's outer sides, on the table's outline, which
    // stand in front of those sides' rails too;
    // DrawCastings: the rest (the pocket castings), within the outline,
    // level with the rail tops or under them: the rails stand in front of
    // them and are drawn after them. A casting face beyond a side not in
    // `sides` is left out: a ball lies within that side, as the camera
    // does, so no line between them passes the face; and that side's rails
    // are drawn before the balls, under the background's drawing of it.
    void DrawOutside(unsigned sides);
    void DrawCastings(unsigned sides);
    // How far the outside reaches on one side (0-3, in the order of the
    // bits above), along that side's outward axis, and the height of its
    // top (y grows downwards); false when nothing of it lies on that side.
    bool OutsideReach(int side, int32_t* reach, int32_t* top) const;
    // Whether, from `eye` beyond `side`, a face drawn after the
    // background's outside (a rail group's, a casting's) that the last
    // drawn vertices show (facing the eye, or cut by the screen's edges)
    // has a point where the line from the eye to it passes under `under`
    // (a height, y growing downwards) at the outside's reach: then the
    // outside stands in front of it and is drawn again after it.
    bool FacesBehindOutside(int side, const int32_t eye[3], double under) const;
    // Whether a casting beyond `side` reaches across [lo, hi] of the
    // side's own direction (x for the ends, z for the long sides).
    bool CastingsAcross(int side, double lo, double hi) const;
    // Faces, pool, rail groups, diamonds and the texture references.
    void Free();

    bool Loaded() const { return m_PartCount != 0; }
    // Some part of the file with points at two places: a table whose
    // points all lie at one place is nowhere to be seen.
    bool HasShape() const { return Loaded() && m_HasShape; }

    // ---- State ----------------------------------------------------------------
    ssDisplay* m_Display = nullptr;
    ssTexture* m_TableTexture = nullptr;
    ssTexture* m_PocketTexture = nullptr;
    ssVertex m_DiamondVertices[kDiamonds * 4] = {};
    ssLineStrip m_DiamondLines[kDiamonds] = {};
    uint16_t m_DiamondIndices[kDiamonds][8] = {};
    ssVertexBuffer* m_PoolBuffer = nullptr;
    ssVertexBuffer* m_DiamondBuffer = nullptr;
    cqPool* m_Pool = nullptr;
    uint8_t m_Header[cqo::kHeaderBytes] = {};
    uint32_t m_PartCount = 0;                // 0 when nothing is loaded
    uint16_t m_GroupRecordCount[kGroups] = {};
    cqMeshPart m_Parts[kParts] = {};
    cqMeshPart m_Groups[kGroups][3] = {};
    std::vector<ssVertex> m_Pool3d;          // the welded vertices
    uint32_t m_PoolCount = 0;
    bool m_HaveDiamonds = false;
    // For each face of the outside parts, the sides it lies beyond, and
    // kWithinOutline for a face not on the table's outline.
    std::vector<uint8_t> m_OutsideSides[kParts];
    int32_t m_OutsideReach[4] = {};
    int32_t m_OutsideTop[4] = {};
    bool m_HasOutside[4] = {};
    // Per side, the faces of the rail groups and the castings with a point
    // under the outside's top, not all of them in the outside's own plane:
    // their corners' vertex indices (a triangle's fourth is its third).
    std::vector<std::array<uint16_t, 4>> m_UnderOutsideTop[4];
    // FacesBehindOutside's last answer per side, for the view and height
    // it was found for (the same until the camera moves).
    struct BehindOutside {
        ssMatrix view{}, projection{};
        int32_t eye[3] = {};
        double under = 0;
        bool known = false, behind = false;
    };
    mutable BehindOutside m_BehindOutside[4];
    // Per side, the stretches of the side's direction its castings cover.
    std::vector<std::pair<int32_t, int32_t>> m_CastingSpans[4];
    bool m_HasShape = false;  // some part of the file with points at two places

    // Load steps, public for the tests.
    // Index of the first pooled vertex within 255/65536 of `v` on every
    // axis, appended when there is none.
    uint32_t WeldVertex(const ssVertex& v);

private:
    // DrawBase (draw) or PrepareBase (vertices and texture only).
    void Base(int full, bool draw);
    bool BuildFromFile(const cqo::FileView& file, std::string& error);
    void ReadFaces(int partNo, const cqo::PartView& part, cqMeshPart& out);
    void ConvertVertices(int partNo, const cqo::PartView& part, cqMeshPart& out);
    void DuplicatePart();
    void AddPocketQuads();
    void WeldAll();
    void BuildRailGroups();
    void SortOutside();
    // FacesBehindOutside worked out from the pool's screen vertices.
    bool FacesBehindOutsideFrom(int side, const int32_t eye[3], double under, const ssScreenVertex* screen) const;
    // DrawOutside (within 0) or DrawCastings (within kWithinOutline).
    void DrawOutsideFaces(unsigned sides, unsigned within);
    // With the sides' bits of m_OutsideSides: a face within the outline.
    static constexpr unsigned kWithinOutline = 16;
    void DrawPool(const cqMeshPart& part);
    // Drops the parts, pool and rail groups, keeping the textures.
    void FreeModel();

    // Owned storage behind the parts' pointers.
    std::vector<uint8_t> m_FaceStore[kParts];
    std::vector<ssVertex> m_VertexStore[kParts];
    std::vector<uint8_t> m_GroupStore[kGroups][3];
    // The records DrawOutside draws, gathered per part (room for the
    // largest outside part, kept between frames).
    std::vector<uint8_t> m_OutsideStore;
};
