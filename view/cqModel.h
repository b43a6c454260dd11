// cqModel: a small textured mesh read from a .cqo file (the cue stick,
// "Stick.cqo"). Every part keeps its own vertex array and display vertex
// buffer; flat and textured triangles and quads are read (texel bytes u
// first), a part of flat triangles gets no faces. The file is checked whole
// before anything is built; a refused file leaves an empty model.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/ssGfxTypes.h"
#include "view/cqoFormat.h"

class ssDisplay;
class ssTexture;

// One part of a model: faces of one display kind indexing a vertex array.
struct cqMeshPart {
    uint32_t vertexCount = 0;
    ssVertex* vertices = nullptr;
    int32_t kind = 0;
    uint32_t faceCount = 0;
    void* faces = nullptr;
};

// True when the part has faces and two points at different places: a part
// whose points all lie at one place (the origin or any other) draws
// nothing, faces or not.
bool cqPartHasShape(const cqMeshPart& part);

// The points p of the world with n.p >= d (16.16).
struct cqHalfSpace {
    int32_t n[3];
    int32_t d;
};

// A part of the stick, with the display buffer of its own vertices.
struct cqModelPart : cqMeshPart {
    ssVertexBuffer* buffer = nullptr;
};

class cqModel {
public:
    cqModel();
    ~cqModel();
    cqModel(const cqModel&) = delete;
    cqModel& operator=(const cqModel&) = delete;

    void Init(ssDisplay* display, ssTexture* texture);
    int Load(const char16_t* name, const char16_t* folder, const char16_t* archive);
    int LoadFromMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
    // World transform := m_Matrix; texture := m_Textures[m_TextureIndex];
    // one primitive per part. When the near plane cuts the stick open (an
    // eye just over it or within it, as the low aiming views have), the
    // faces turned away from the eye are drawn first, turned round: where
    // the cut lets the inside be seen, it shows as the stick's wood, as the
    // cut face would. They are left out where they cannot show (InsideShows).
    int Draw(int transform);
    // Draw (transformed) of what lies in every one of the half-spaces:
    // faces wholly inside as they are, faces across a plane cut along it
    // (as triangles, texels and colours kept), faces outside left out.
    // At most kMaxCuts half-spaces. The faces turned away from the eye as
    // Draw does.
    static constexpr int kMaxCuts = 2;
    int DrawInside(const cqHalfSpace* keep, int count);
    // Some point of the stick (as m_Matrix places it) behind the eye or
    // nearer than the near plane. The box round the model's points is
    // tried first: when it lies wholly beyond the near plane, no point is
    // projected.
    bool CrossesNearPlane();
    // CrossesNearPlane, and the inside of the stick may be seen: where the
    // near plane cuts it lies on the screen (the box round the cut's
    // corners meets it), or an open end of the stick (the tip's) faces the
    // eye. Otherwise every face turned away from the eye lies behind one
    // turned towards it, and the whole stick covers the same pixels with
    // or without them. A model whose open ends are not simple loops of
    // edges is taken as seen inside whenever it crosses the plane.
    bool InsideShows();
    // Faces and vertices (the textures stay with their owner).
    void Free();
    // True when some part has a face to draw: a file read whole may still
    // hold no part, or only parts without faces, and so draw nothing.
    bool HasFaces() const;
    // HasFaces, and a part of them with points at two places.
    bool HasShape() const;

    ssDisplay* m_Display = nullptr;
    ssTexture* m_Textures[4] = {};
    ssMatrix m_Matrix = {};
    uint32_t m_TextureIndex = 0;
    uint8_t m_Header[cqo::kHeaderBytes] = {};
    uint32_t m_PartCount = 0;
    std::vector<cqModelPart> m_Parts;
    uint8_t m_Flag = 0;

private:
    // The cut faces of one part: their corners and their triangles.
    std::vector<ssVertex> m_CutVertices;
    std::vector<uint8_t> m_CutFaces;
    ssVertexBuffer* m_CutBuffer = nullptr;
    std::vector<std::vector<ssVertex>> m_VertexStore;
    std::vector<std::vector<uint8_t>> m_FaceStore;
    // Every part's faces with their corners in reverse order.
    std::vector<std::vector<uint8_t>> m_BackStore;
    // One pass of DrawInside: the faces as they are, or turned round.
    void DrawCut(const cqHalfSpace* keep, int count, bool back);

    // The box round each part's points and round the whole model's
    // (lo > hi for none), in model units.
    struct Box {
        int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
        int32_t hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    };
    std::vector<Box> m_Boxes;
    Box m_Box;
    // Triangles closing the model's open ends: a fan over each loop of
    // edges that only one face has, to the loop's middle, wound as the
    // faces beside it, with the side facing out of the closed model.
    struct Cap {
        double p[3][3];
        double out[3];
    };
    std::vector<Cap> m_Caps;
    // The open ends are simple loops (m_Caps close the model).
    bool m_Closable = false;
    // Clip coordinates of one part's points (room for the largest part).
    std::vector<std::array<double, 4>> m_Clip;
    // Where the inside of the closed model may show: the near plane's cut
    // meets the screen, or a cap faces the eye (InsideShows). The cut is
    // bounded first by the cut of the box round the model, then of each
    // part's box, and only then found from the part's faces.
    bool OpeningShows(const ssMatrix& wvp);
    // The cut of part p's faces meets the screen.
    bool PartCutShows(size_t p, const ssMatrix& wvp);
    // Builds m_Boxes, m_Box, m_Caps and m_Closable from the parts.
    void FindBoundsAndCaps();
    // The box `b` lies wholly beyond the near plane of `wvp` (with a margin
    // past the fixed-point projection's rounding).
    static bool BoxBeyondNearPlane(const Box& b, const ssMatrix& wvp);
};
