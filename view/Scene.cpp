// One frame of the table scene: full, the frame after a full one,
// incremental (saved backgrounds put back, balls, shadows and rails drawn
// again) and stick-only; the draw list and the rail-group interleaving.
#include <algorithm>
#include <cstring>

#include "base/FixedMath.h"
#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "view/HudFrame.h"
#include "view/cqBallSprite.h"
#include "view/cqModel.h"
#include "view/cqRoom.h"
#include "view/cqTableModel.h"
#include "view/cqViewUtil.h"
#include "view/cqView.h"

namespace {

ssDisplayS16* S16(ssDisplay* d) { return dynamic_cast<ssDisplayS16*>(d); }

// a precedes b in the draw list: farther (greater key).
bool Farther(const cqDrawItem* a, const cqDrawItem* b) { return a->depthKey > b->depthKey; }

// Stable insertion sort of a short list of pointers (no allocation; equal
// elements keep their order).
template <typename T, typename Before>
void InsertionSort(T** list, int n, Before before)
{
    for (int i = 1; i < n; ++i) {
        T* item = list[i];
        int j = i;
        while (j > 0 && before(item, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

// The side of the table each rail record stands on.
const unsigned kSideOfRecord[6] = {cqTableModel::kBeyondMinusZ, cqTableModel::kBeyondMinusX,
                                   cqTableModel::kBeyondPlusX,  cqTableModel::kBeyondMinusX,
                                   cqTableModel::kBeyondPlusZ,  cqTableModel::kBeyondPlusX};

int32_t DotXZ(const int32_t n[2], int32_t x, int32_t z)
{
    return RoundShr30(static_cast<int64_t>(n[0]) * x + static_cast<int64_t>(n[1]) * z);
}

}  // namespace

bool cqPool::ProjectPoint(const int32_t p[3], int32_t* x, int32_t* y, int32_t* depth, int64_t* key,
                          const int32_t* m) const
{
    int64_t c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = ((static_cast<int64_t>(p[0]) * m[j] + static_cast<int64_t>(p[1]) * m[4 + j] +
                 static_cast<int64_t>(p[2]) * m[8 + j]) >> 16) + m[12 + j];
    int64_t X = c[0], Y = c[1];
    const int rot = m_Display ? (m_Display->m_Rotate & 3) : 0;
    switch (rot) {
    case 1: X = c[1]; Y = -c[0]; break;
    case 2: X = -c[0]; Y = -c[1]; break;
    case 3: X = -c[1]; Y = c[0]; break;
    default: break;
    }
    const int64_t W = c[3];
    if (W <= 0) {
        *x = 0;
        *y = 0;
        return false;
    }
    const int64_t i = (int64_t{1} << 32) / W;    // 16.16 reciprocal
    const int64_t hw = m_Display ? m_Display->m_ViewMap.halfWidthFx : 0;
    const int64_t hh = m_Display ? m_Display->m_ViewMap.halfHeightFx : 0;
    const int64_t nx = (X * i) >> 16, ny = (Y * i) >> 16;
    *x = static_cast<int32_t>(((nx + ssFxOne) * hw) >> 16);
    *y = static_cast<int32_t>(((ny + ssFxOne) * hh) >> 16);
    if (depth)
        *depth = static_cast<int32_t>((c[2] * i) >> 16);
    if (key)
        *key = W * 65536;
    return true;
}

void cqPool::ToViewSpace(int32_t out[3]) const
{
    out[0] = Dot3(m_Camera.side, m_Camera.scratch);
    out[1] = Dot3(m_Camera.up, m_Camera.scratch);
    out[2] = Dot3(m_Camera.forward, m_Camera.scratch);
}

void cqPool::SetupRailGroups()
{
    const int tableGroup[6] = {0, 5, 1, 4, 3, 2};
    const int32_t one = ssFxOne;
    // A room or table (re)loaded: nothing kept of the old one is used.
    m_Scene.backgroundKey[0].clear();
    m_Scene.backgroundKey[1].clear();
    const int32_t edges[6] = {one - m_HalfLength, one - m_HalfWidth, m_HalfWidth - one,
                              one - m_HalfWidth,  m_HalfLength - one, m_HalfWidth - one};
    for (int k = 0; k < 6; ++k) {
        cqRailGroup& g = m_Scene.groups[k];
        g = cqRailGroup{};
        g.edge = edges[k];
        g.axis = (k == 0 || k == 4) ? 2 : 0;
        g.tableGroup = tableGroup[k];
        g.lineA[0] = m_CushionJawNormals[k][0][0];
        g.lineA[1] = m_CushionJawNormals[k][0][2];
        g.lineAConst = DotXZ(g.lineA, m_CushionEnds[k][0][0], m_CushionEnds[k][0][2]);
        g.lineB[0] = m_CushionJawNormals[k][1][0];
        g.lineB[1] = m_CushionJawNormals[k][1][2];
        g.lineBConst = DotXZ(g.lineB, m_CushionEnds[k][1][0], m_CushionEnds[k][1][2]);
        g.ref[0] = m_CushionCentre[k][0];
        g.ref[1] = m_CushionCentre[k][2];
        m_Scene.groupOrder[k] = &g;
    }
}

void cqPool::BuildBallRotation(const cqDrawItem& item, int32_t m[16]) const
{
    const int32_t* q = item.layout->quat;
    const int64_t w = q[0], x = q[1], y = q[2], z = q[3];
    // 2.30 products (2.30 x 2.30 >> 30), twice, as 16.16.
    // Sums in 64 bits: two squares may add up to 1.0 (2.30) and more.
    auto p = [](int64_t a, int64_t b) { return static_cast<int64_t>(RoundShr30(a * b)); };
    const int64_t one = 0x40000000;
    auto to16 = [](int64_t v) { return static_cast<int32_t>(v >> 14); };
    m[0] = to16(one - 2 * (p(y, y) + p(z, z)));
    m[1] = to16(2 * (p(x, y) + p(w, z)));
    m[2] = to16(2 * (p(x, z) - p(w, y)));
    m[3] = 0;
    m[4] = to16(2 * (p(x, y) - p(w, z)));
    m[5] = to16(one - 2 * (p(x, x) + p(z, z)));
    m[6] = to16(2 * (p(y, z) + p(w, x)));
    m[7] = 0;
    m[8] = to16(2 * (p(x, z) + p(w, y)));
    m[9] = to16(2 * (p(y, z) - p(w, x)));
    m[10] = to16(one - 2 * (p(x, x) + p(y, y)));
    m[11] = 0;
    m[12] = item.layout->pos[0];
    m[13] = 0;
    m[14] = item.layout->pos[2];
    m[15] = ssFxOne;
}

void cqPool::ProjectBalls()
{
    m_Scene.count = 0;
    if (!m_Display)
        return;
    if (!m_Display->m_TransformsValid)
        m_Display->UpdateTransforms();
    const int32_t* view = m_Display->m_Transforms[ssTransformView].m;
    const int32_t* combined = m_Display->m_Transforms[ssTransformWorldViewProj].m;
    const int32_t W = m_Scene.frameWidth, H = m_Scene.frameHeight;
    for (int b = 0; b < 16; ++b) {
        const cqBallLayout& ball = m_Layout[b];
        if (ball.state == cqStateOffTable)
            continue;
        const int32_t p[3] = {ball.pos[0], 0, ball.pos[2]};
        // Depth in view space.
        const int64_t vz = ((static_cast<int64_t>(p[0]) * view[2] + static_cast<int64_t>(p[2]) * view[10]) >> 16) +
                           view[14];
        if (vz <= static_cast<int64_t>(m_Scene.nearLimit) + 0x11000)
            continue;
        cqDrawItem& item = m_Scene.items[m_Scene.count];
        for (int k = 0; k < 3; ++k)
            m_Camera.scratch[k] = p[k] - m_Camera.pos[k];
        ToViewSpace(item.viewPoint);
        item.layout = &ball;
        item.index = b;
        item.radius = static_cast<int32_t>((static_cast<int64_t>(m_Scene.focal) << 32) / vz);
        int32_t depth = 0;
        int64_t key = 0;
        if (!ProjectPoint(p, &item.screenX, &item.screenY, &depth, &key, combined))
            continue;
        const int32_t r = item.radius >> 16;
        const int32_t ry = static_cast<int32_t>(
            (static_cast<uint64_t>(static_cast<uint32_t>(item.radius >> 8)) * static_cast<uint32_t>(m_Scene.vRadiusFactor)) >> 24);
        const int32_t x = item.screenX >> 16, y = item.screenY >> 16;
        if (!(x >= -r && y >= -ry && x - r <= W && y - ry <= H))
            continue;
        item.depthKey = key;
        item.packedDepth = static_cast<int32_t>(key >> 8);
        if (cqBallSprite* s = m_BallSprites[b]) {
            BuildBallRotation(item, s->m_ModelMatrix.m);
            ssDisplay::SetIdentity(&s->m_ShadowMatrix);
            s->m_ShadowMatrix.m[12] = ball.pos[0];
            s->m_ShadowMatrix.m[14] = ball.pos[2];
        }
        m_Scene.list[m_Scene.count] = &item;
        ++m_Scene.count;
    }
}

void cqPool::SortDrawList()
{
    // Equal keys keep their ball order.
    InsertionSort(m_Scene.list, static_cast<int>(m_Scene.count), Farther);
}

void cqPool::PrepareRailGroups()
{
    if (!m_Display)
        return;
    if (!m_Display->m_TransformsValid)
        m_Display->UpdateTransforms();
    const int32_t* combined = m_Display->m_Transforms[ssTransformWorldViewProj].m;
    for (cqRailGroup& g : m_Scene.groups) {
        g.beyond = 0;
        const int32_t p[3] = {g.ref[0], 0, g.ref[1]};
        int32_t x, y, depth;
        int64_t key = g.depthKey;
        ProjectPoint(p, &x, &y, &depth, &key, combined);
        g.depthKey = key;
    }
    const int32_t cx = m_Camera.pos[0], cz = m_Camera.pos[2];
    if (cz < -m_HalfLength)
        m_Scene.groups[0].beyond = 1;
    if (cz >= m_HalfLength)
        m_Scene.groups[4].beyond = 1;
    if (cx < -m_HalfWidth)
        m_Scene.groups[1].beyond = m_Scene.groups[3].beyond = 1;
    if (cx >= m_HalfWidth)
        m_Scene.groups[2].beyond = m_Scene.groups[5].beyond = 1;
}

void cqPool::SortRailGroups()
{
    InsertionSort(m_Scene.groupOrder, 6, [](const cqRailGroup* a, const cqRailGroup* b) {
        if (a->beyond != b->beyond)
            return a->beyond < b->beyond;
        return a->depthKey > b->depthKey;
    });
}

bool cqPool::IsBallBeforeRail(const cqDrawItem& item, const cqRailGroup& g) const
{
    const int32_t bx = item.layout->pos[0], bz = item.layout->pos[2];
    const int32_t v = g.axis == 0 ? bx : bz;
    const bool zone = g.edge < 0 ? v < g.edge : v > g.edge;
    if (!zone)
        return g.beyond != 0;
    bool useA;
    if (g.axis == 0) {
        const int32_t az = bz < 0 ? -bz : bz;
        useA = az < 0x40000 || ((bz < 0) != (g.lineB[1] < 0));
    } else {
        useA = bx < 0;
    }
    const int32_t* n = useA ? g.lineA : g.lineB;
    const int32_t constant = useA ? g.lineAConst : g.lineBConst;
    return DotXZ(n, m_Camera.pos[0], m_Camera.pos[2]) < constant;
}

void cqPool::CountBallsBeforeRails()
{
    const int n = static_cast<int>(m_Scene.count);
    for (cqRailGroup& g : m_Scene.groups) {
        int count = 0;
        if (g.beyond == 0) {
            for (int i = n - 1; i >= 0 && !IsBallBeforeRail(*m_Scene.list[i], g); --i)
                ++count;
        } else {
            int i = 0;
            while (i < n && IsBallBeforeRail(*m_Scene.list[i], g))
                ++i;
            count = n - i;
        }
        g.count = static_cast<int16_t>(count);
    }
}

void cqPool::SortRailGroupsByCount()
{
    InsertionSort(m_Scene.groupOrder, 6, [](const cqRailGroup* a, const cqRailGroup* b) {
        if (a->beyond != b->beyond)
            return a->beyond < b->beyond;
        return a->count > b->count;
    });
}

void cqPool::DrawInterleaved()
{
    int next = 0;
    const int n = static_cast<int>(m_Scene.count);
    auto drawBall = [&](int i) {
        if (cqBallSprite* s = m_BallSprites[m_Scene.list[i]->index])
            s->Draw();
    };
    // The table's outside on the sides the camera stands beyond stands in
    // front of every ball those sides' rails are drawn over: drawn again
    // after those balls, it hides the parts of them it covers when the
    // camera is low. Its pocket castings lie level with the rail tops or
    // under them, within the outline: they come before the first of those
    // rails; the body's outer sides after those rails.
    unsigned beyond = 0;
    for (int k = 0; k < 6; ++k)
        if (m_Scene.groups[k].beyond)
            beyond |= kSideOfRecord[k];
    // When the rail stands in front of the stick's tip (StickCuts), the
    // part of the stick within the table's outline and under the rail's
    // top is drawn with the balls, before the outside and the rails, which
    // hide it where they stand in front of it; the rest after everything.
    const bool stick = m_Scene.stickVisible && m_CueModel;
    // Within the outline and under the top; beyond the outline; within it
    // and over the top.
    cqHalfSpace hidden[2], outside[1], over[2];
    m_Scene.stickCut = stick && beyond && StickCuts(beyond, hidden, outside, over) ? 1 : 0;
    // Those sides' own rails (the cushions, the pocket mouths' walls) lie
    // within the outside or behind it from such a camera: the outside is
    // drawn after them, before the next ball (its rails are drawn over
    // that ball).
    bool outsideDue = false;
    // Drawn again, the outside matters only where it stands in front of
    // something drawn after its first drawing: the table's rails and
    // castings where they show (FacesBehindOutside), a ball, or the
    // stick's part drawn with the balls. For a ball, where the line from
    // the eye to some point of it (or of its shadow) still lies under the outside's
    // top (less a quarter radius, as for the eye) as it crosses the
    // cushions' line; the table's own faces are taken at the top itself.
    // From the usual heights nothing passes under it, and the outside is
    // drawn once.
    unsigned hiding = m_Scene.stickCut ? beyond : 0;
    for (int k = 0; k < 4 && m_TableModel; ++k) {
        int32_t reach = 0, top = 0;
        if (!(beyond & ~hiding & (1u << k)) || !m_TableModel->OutsideReach(k, &reach, &top))
            continue;
        const double under = top - 0.25 * ssFxOne;
        if (m_Camera.pos[1] >= under || m_TableModel->FacesBehindOutside(k, m_Camera.pos, top)) {
            hiding |= 1u << k;
            continue;
        }
        // Outward along -z, -x, +x, +z; y grows downwards.
        auto along = [k](const int32_t* p) { return cqOutward<double>(k, p[0], p[2]); };
        const double edge = k == 0 || k == 3 ? m_HalfLength : m_HalfWidth;
        // Out towards the side, 1.5 radii past the centre (the sprite's
        // rounding and the shadow); down, the ball's lowest point and a
        // quarter radius for the rounding (the shadow lies on the cloth,
        // level with the lowest point of a ball on it).
        const double margin = 1.5 * ssFxOne, low = 1.25 * ssFxOne;
        const double eyeAlong = along(m_Camera.pos), eyeY = m_Camera.pos[1];
        // Across the side: x for the ends, z for the long sides.
        auto across = [k](const int32_t* p) { return static_cast<double>(k == 0 || k == 3 ? p[0] : p[2]); };
        const double eyeAcross = across(m_Camera.pos);
        for (int i = 0; i < n; ++i) {
            const cqBallLayout* b = m_Scene.list[i]->layout;
            const double ballAlong = b ? along(b->pos) + margin : eyeAlong;
            const double ballY = b ? b->pos[1] + low : eyeY;
            if (eyeAlong <= ballAlong) {
                hiding |= 1u << k;
                break;
            }
            // Under the outside's top at its reach: the outside stands in
            // front of the ball.
            const double atReach = (eyeAlong - reach) / (eyeAlong - ballAlong);
            if (eyeY + (ballY - eyeY) * atReach >= under) {
                hiding |= 1u << k;
                break;
            }
            // Under it at the cushions' line, where a casting reaches
            // across: the casting may stand in front of the ball.
            const double atEdge = (eyeAlong - edge) / (eyeAlong - ballAlong);
            if (eyeY + (ballY - eyeY) * atEdge >= under) {
                const double c = across(b->pos);
                const double lo = eyeAcross + (c - margin - eyeAcross) * atEdge;
                const double hi = eyeAcross + (c + margin - eyeAcross) * atEdge;
                if (m_TableModel->CastingsAcross(k, std::min(lo, hi), std::max(lo, hi))) {
                    hiding |= 1u << k;
                    break;
                }
            }
        }
    }
    auto drawOutside = [&] {
        if (outsideDue)
            m_TableModel->DrawOutside(hiding);
        outsideDue = false;
    };
    bool stickInside = m_Scene.stickCut != 0;
    // The castings again, for the balls they may cover: a line from the
    // eye to a ball that passes under one passes under the outside's top
    // at the cushions' line too, on every side it lies beyond.
    bool castingsDue = hiding != 0;
    for (cqRailGroup* g : m_Scene.groupOrder) {
        if (n - next > g->count)
            drawOutside();
        while (n - next > g->count)
            drawBall(next++);
        if (m_TableModel) {
            if (g->beyond && beyond) {
                if (stickInside)
                    m_CueModel->DrawInside(hidden, 2);
                stickInside = false;
                if (castingsDue)
                    m_TableModel->DrawCastings(hiding);
                castingsDue = false;
                outsideDue = true;
            }
            m_TableModel->DrawRailGroup(g->tableGroup);
        }
    }
    drawOutside();
    while (next < n)
        drawBall(next++);
    if (stick) {
        SaveStickArea();
        if (m_Scene.stickCut) {
            m_CueModel->DrawInside(outside, 1);
            m_CueModel->DrawInside(over, 2);
        } else {
            m_CueModel->Draw(1);
        }
    }
}

bool cqPool::StickCuts(unsigned beyond, cqHalfSpace* hidden, cqHalfSpace* outside, cqHalfSpace* over) const
{
    // Of the sides the camera stands beyond, the one the stick leaves the
    // table's outline through first, going from the cue ball to its butt;
    // when it leaves through none of them, the one nearest the cue ball.
    const int32_t bx = m_Layout[0].pos[0], bz = m_Layout[0].pos[2];
    // The stick's butt lies along its model's -z.
    const double buttX = m_CueModel ? -static_cast<double>(m_CueModel->m_Matrix.m[8]) : 0.0;
    const double buttZ = m_CueModel ? -static_cast<double>(m_CueModel->m_Matrix.m[10]) : 0.0;
    int side = -1;
    bool crossed = false;
    double first = 0.0;
    int64_t nearest = 0;
    int32_t reach = 0, top = 0;
    for (int k = 0; k < 4; ++k) {
        int32_t r, t;
        if (!(beyond & (1u << k)) || !m_TableModel || !m_TableModel->OutsideReach(k, &r, &t))
            continue;
        const int64_t gap = int64_t{r} - cqOutward(k, bx, bz);
        const double butt = cqOutward(k, buttX, buttZ);
        const bool crosses = butt > 0.0;
        const double along = crosses ? static_cast<double>(gap) / butt : 0.0;
        const bool better = side < 0 || (crosses && (!crossed || along < first)) || (!crossed && !crosses && gap < nearest);
        if (better) {
            side = k;
            crossed = crosses;
            first = along;
            nearest = gap;
            reach = r;
            top = t;
        }
    }
    if (side < 0)
        return false;
    // Outward along -z, -x, +x, +z.
    const int32_t axis[4][3] = {{0, 0, -ssFxOne}, {-ssFxOne, 0, 0}, {ssFxOne, 0, 0}, {0, 0, ssFxOne}};
    const int32_t* out = axis[side];
    const cqHalfSpace inward = {{-out[0], 0, -out[2]}, -reach};
    // Cut only where the rail or the outside stands in front of the
    // stick's tip at the cue ball's centre: the camera under the rail's
    // top, or the line to the centre passing that height over the rail
    // (past the cushion's nose). Seen over the rail from higher, the part
    // of the stick in the rail lies behind the part outside it.
    const int32_t nose = (side == 0 || side == 3 ? m_HalfLength : m_HalfWidth) - ssFxOne;
    bool behind = m_Camera.pos[1] >= top;
    if (!behind) {
        const double t = (static_cast<double>(top) - m_Camera.pos[1]) / (0.0 - m_Camera.pos[1]);
        const double px = m_Camera.pos[0] + (bx - m_Camera.pos[0]) * t;
        const double pz = m_Camera.pos[2] + (bz - m_Camera.pos[2]) * t;
        const double along[4] = {-pz, -px, px, pz};
        behind = along[side] >= nose;
    }
    if (!behind)
        return false;
    // y grows downwards.
    hidden[0] = inward;
    hidden[1] = {{0, ssFxOne, 0}, top};
    outside[0] = {{out[0], 0, out[2]}, reach};
    over[0] = inward;
    over[1] = {{0, -ssFxOne, 0}, -top};
    return true;
}

void cqPool::DrawSceneInterleaved()
{
    SortRailGroups();
    CountBallsBeforeRails();
    SortRailGroupsByCount();
    DrawInterleaved();
}

void cqPool::UpdateStickTransform()
{
    if (!m_CueModel)
        return;
    const int32_t offset[3] = {-m_Match.tip[0], m_Match.tip[1], -m_Match.drawBack};
    cqView::BuildTransform(&m_CueModel->m_Matrix, -static_cast<int32_t>(m_Match.aimAngle),
                           -static_cast<int32_t>(m_Match.elevation), 0, offset);
    m_CueModel->m_Matrix.m[12] += m_Layout[0].pos[0];
    m_CueModel->m_Matrix.m[14] += m_Layout[0].pos[2];
}

void cqPool::SaveStickArea()
{
    ssDisplayS16* d = S16(m_Display);
    if (!d)
        return;
    const float w = static_cast<float>(m_Scene.frameWidth), h = static_cast<float>(m_Scene.frameHeight);
    float r[4];
    switch (d->m_Rotate & 3) {
    case 0: r[0] = 0.375f * w; r[1] = 0.5f * h; r[2] = 0.625f * w; r[3] = h; break;
    case 1: r[0] = 0.5f * w; r[1] = 0.375f * h; r[2] = w; r[3] = 0.625f * h; break;
    case 2: r[0] = 0.375f * w; r[1] = 0; r[2] = 0.625f * w; r[3] = 0.5f * h; break;
    default: r[0] = 0; r[1] = 0.375f * h; r[2] = 0.5f * w; r[3] = 0.625f * h; break;
    }
    for (int k = 0; k < 4; ++k)
        m_Scene.stickRect[k] = static_cast<int32_t>(r[k]);
    const ssRect rect = {m_Scene.stickRect[0], m_Scene.stickRect[1], m_Scene.stickRect[2], m_Scene.stickRect[3]};
    const uint64_t bytes = static_cast<uint64_t>(rect.right - rect.left) * (rect.bottom - rect.top) * 2;
    m_Scene.stickSaved = 0;
    if (!d->m_Scratch || d->m_ScratchUsed + bytes >= d->m_ScratchSize)
        return;
    m_Scene.stickArea = d->ScratchAlloc(static_cast<uint32_t>(bytes));
    d->SaveRect(m_Scene.stickArea, &rect);
    m_Scene.stickSaved = 1;
}

void cqPool::RestoreStickArea()
{
    ssDisplayS16* d = S16(m_Display);
    if (!d || !m_Scene.stickSaved)
        return;
    const ssRect rect = {m_Scene.stickRect[0], m_Scene.stickRect[1], m_Scene.stickRect[2], m_Scene.stickRect[3]};
    d->RestoreRect(m_Scene.stickArea, &rect);
}

bool cqPool::SaveOverlayArea(bool reuse)
{
    ssDisplayS16* d = S16(m_Display);
    cqSceneState& S = m_Scene;
    if (!d)
        return false;
    // The bar and the banner box in physical pixels, with a margin for the
    // rounding of the fractions.
    auto physical = [&](const ssRect& norm) {
        ssRect logical, r;
        d->NormRectToPixels(&logical, &norm, 0);
        d->RotateRectExclusive(&r, &logical);
        r = {std::max(r.left - 2, 0), std::max(r.top - 2, 0), std::min(r.right + 2, d->m_Width),
             std::min(r.bottom + 2, d->m_Height)};
        return r;
    };
    ssRect rects[2];
    int n = 0;
    rects[n++] = physical({0, 0, 0x10000, 10000});
    int32_t box[4];
    if (ResultBannerBox(box))
        rects[n++] = physical({box[0], box[1], box[2], box[3]});
    if (reuse) {
        // Stick-only frames keep the arena: the same blocks are used again.
        if (n != S.overlayCount)
            return false;
        for (int k = 0; k < n; ++k) {
            const int32_t* o = S.overlayRect[k];
            if (rects[k].right - rects[k].left != o[2] - o[0] || rects[k].bottom - rects[k].top != o[3] - o[1])
                return false;
        }
    }
    S.overlayCount = 0;
    for (int k = 0; k < n; ++k) {
        const ssRect& r = rects[k];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        void* area = reuse ? S.overlayArea[k] : nullptr;
        if (!reuse) {
            const uint64_t bytes = static_cast<uint64_t>(r.right - r.left) * (r.bottom - r.top) * 2;
            if (!d->m_Scratch || d->m_ScratchUsed + bytes >= d->m_ScratchSize)
                return false;
            area = d->ScratchAlloc(static_cast<uint32_t>(bytes));
        }
        d->SaveRect(area, &r);
        S.overlayArea[S.overlayCount] = area;
        int32_t* o = S.overlayRect[S.overlayCount++];
        o[0] = r.left;
        o[1] = r.top;
        o[2] = r.right;
        o[3] = r.bottom;
    }
    return true;
}

void cqPool::RestoreOverlayArea()
{
    ssDisplayS16* d = S16(m_Display);
    cqSceneState& S = m_Scene;
    if (!d)
        return;
    // Latest first: the banner box was saved after the bar.
    for (int k = S.overlayCount - 1; k >= 0; --k) {
        const int32_t* o = S.overlayRect[k];
        const ssRect r = {o[0], o[1], o[2], o[3]};
        d->RestoreRect(S.overlayArea[k], &r);
    }
}

namespace {

// The screen rectangle (physical pixels) a ball and its shadow can touch.
ssRect BallArea(const cqPool& pool, const cqDrawItem& item, const int32_t* combined)
{
    const int32_t r = (item.radius >> 16) + 2;
    const int32_t cx = item.screenX >> 16, cy = item.screenY >> 16;
    ssRect a = {cx - r - 1, cy - r - 1, cx + r + 2, cy + r + 2};
    const int32_t h = 0x16000;
    const int32_t bx = item.layout->pos[0], bz = item.layout->pos[2];
    const int32_t corners[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    for (const auto& c : corners) {
        const int32_t p[3] = {bx + c[0], ssFxOne, bz + c[1]};
        int32_t x, y, depth;
        int64_t key = 0;
        if (!pool.ProjectPoint(p, &x, &y, &depth, &key, combined))
            continue;
        a.left = std::min(a.left, (x >> 16) - 2);
        a.top = std::min(a.top, (y >> 16) - 2);
        a.right = std::max(a.right, (x >> 16) + 3);
        a.bottom = std::max(a.bottom, (y >> 16) + 3);
    }
    return a;
}

// What a kept background depends on, as bytes: the transform now (the
// diamonds' vertices are made with it) and the one the room's and the
// table's vertices were made with, the viewport, the target and its clip,
// the span mode the room is drawn in, whether the room is shown, and the
// room and table drawn.
struct BackgroundKey {
    int32_t now[16];
    int32_t madeFor[16];
    ssViewportMapping map;
    int32_t rotate, width, height, pitch, bpp, clipRight, clipBottom, spanMode, roomOn;
    const void* target;
    const void* room;
    const void* table;
};

void MakeBackgroundKey(std::vector<uint8_t>& out, const ssDisplayS16& d, const int32_t madeFor[16], bool roomOn,
                       const void* room, const void* table)
{
    BackgroundKey k;
    std::memset(&k, 0, sizeof k);
    std::memcpy(k.now, d.m_Transforms[ssTransformWorldViewProj].m, sizeof k.now);
    std::memcpy(k.madeFor, madeFor, sizeof k.madeFor);
    std::memcpy(&k.map, &d.m_ViewMap, sizeof k.map);
    k.rotate = d.m_Rotate;
    k.width = d.m_RenderWidth;
    k.height = d.m_RenderHeight;
    k.pitch = d.m_RenderPitch;
    k.bpp = d.m_RenderBpp;
    k.clipRight = d.m_ClipRight;
    k.clipBottom = d.m_ClipBottom;
    k.spanMode = d.m_SpanMode;
    k.roomOn = roomOn ? 1 : 0;
    k.target = d.m_RenderPixels;
    k.room = room;
    k.table = table;
    out.resize(sizeof k);
    std::memcpy(out.data(), &k, sizeof k);
}

}  // namespace

void cqPool::RenderFrame(const char16_t*)
{
    ssDisplayS16* d = S16(m_Display);
    cqSceneState& S = m_Scene;
    // 1. Nothing while the program is not active.
    if (!S.active || !d)
        return;
    // A stuck stick-only flag must not freeze the scene: a camera change
    // wins over it.
    if (m_View && m_View->m_StickOnly && m_View->m_Changed)
        m_View->m_StickOnly = 0;
    // A stick drawn in pieces about the rail is drawn again with the scene.
    if (m_View && m_View->m_StickOnly && S.stickCut) {
        m_View->m_StickOnly = 0;
        S.forceFull = 1;
    }
    // 2. Stick-only redraw.
    if (m_View && m_View->m_StickOnly) {
        cqForgetUnderHud(*this);
        // The HUD and the banner stay over the stick.
        const bool overlay = S.overlayCount > 0;
        if (overlay)
            RestoreOverlayArea();
        RestoreStickArea();
        UpdateStickTransform();
        if (S.stickVisible && m_CueModel) {
            PlaceStick();
            m_CueModel->Draw(1);
        }
        if (overlay) {
            if (!SaveOverlayArea(true)) {
                S.overlayCount = 0;
                S.forceFull = 1;
            }
            DrawHud();
        }
        return;
    }
    // 3, 4.
    d->ScratchReset();
    const bool full = (m_View ? m_View->m_Changed != 0 : false) || S.forceFull;
    const bool prevFull = S.lastFrameFull != 0;
    S.forceFull = 0;
    S.full = full;
    if (!full) {
        cqForgetUnderHud(*this);
    } else if (cqDrawHudOnlyFrame(*this, *d)) {
        // Only the HUD differs from the last full frame.
        S.lastCount = 0;
        S.overlayCount = 0;
        S.lastFrameFull = 1;
        S.full = 0;
        if (m_View) {
            m_View->m_Dirty = 0;
            m_View->m_Changed = 0;
        }
        return;
    }
    // 5. Camera record from the view transform: the rows are its first
    // three columns, the position its inverse translation.
    {
        const int32_t* v = d->m_Transforms[ssTransformView].m;
        for (int k = 0; k < 3; ++k) {
            m_Camera.side[k] = v[4 * k + 0] * 16384;
            m_Camera.up[k] = v[4 * k + 1] * 16384;
            m_Camera.forward[k] = v[4 * k + 2] * 16384;
        }
        for (int k = 0; k < 3; ++k) {
            const int64_t t = static_cast<int64_t>(v[12]) * v[4 * k] + static_cast<int64_t>(v[13]) * v[4 * k + 1] +
                              static_cast<int64_t>(v[14]) * v[4 * k + 2];
            m_Camera.pos[k] = static_cast<int32_t>(-(t >> 16));
        }
    }
    // 6.
    UpdateStickTransform();
    if (S.stickVisible)
        PlaceStick();
    // 7.
    ssMatrix room;
    ssDisplay::SetIdentity(&room);
    d->SetTransform(ssTransformWorld, m_Room ? &m_Room->m_Matrix : &room);
    if (!d->m_TransformsValid)
        d->UpdateTransforms();
    const bool incremental = !full && !prevFull;
    // 8. Background. The room and the table base (and, with no banner
    // between them, the cloth and the rails) are copied back from the last
    // time they were drawn when nothing they depend on changed; their
    // vertices are still made as drawing them would.
    const bool roomOn = S.roomGraphics && m_Room;
    const size_t framePixels = static_cast<size_t>(d->m_Width) * static_cast<size_t>(d->m_Height);
    const bool canKeep = !incremental && d->m_RenderPixels == d->m_BackBuffer && d->m_BackBuffer &&
                         d->m_RenderBpp == 16 && d->m_RenderWidth == d->m_Width &&
                         d->m_RenderHeight == d->m_Height && d->m_RenderPitch == d->m_Width * 2;
    // No banner can be drawn between the base and the cloth.
    const bool noBanner = S.ballsMoving || m_Match.m_ResultKind == 0;
    int kept = -1;
    std::vector<uint8_t>& key = m_BackgroundKeyNow;
    if (canKeep) {
        if (full) {
            if (!d->m_TransformsValid)
                d->UpdateTransforms();
            std::memcpy(S.verticesMadeFor, d->m_Transforms[ssTransformWorldViewProj].m, sizeof S.verticesMadeFor);
        }
        MakeBackgroundKey(key, *d, S.verticesMadeFor, roomOn, roomOn ? m_Room : nullptr, m_TableModel);
        for (int level = 1; level >= 0 && kept < 0; --level)
            if ((level == 0 || noBanner) && S.backgroundKey[level] == key &&
                S.background[level].size() == framePixels)
                kept = level;
    }
    // Drawn front to back: with no banner between the base and the cloth,
    // the cloth is drawn first and marks its pixels, and the room and the
    // base (the lowered cloth, the pocket shadows) are then drawn only
    // around it. The picture is the one drawn back to front.
    bool clothDrawn = false;
    if (incremental) {
        d->m_CopyAndClear = 0;
    } else {
        if (kept < 0 && noBanner && S.frontToBack && m_TableModel && m_TableModel->Loaded() && d->BeginCover()) {
            const int32_t spanMode = d->m_SpanMode;
            if (!roomOn) {
                const ssRect all = {0, 0, d->m_Width, d->m_Height};
                d->FillSolid(d->m_BackBuffer, &all, 0, d->m_Width * 2);
            }
            m_TableModel->MakeVertices(full ? 1 : 0);
            m_TableModel->DrawCloth();
            d->CoverUnder();
            d->m_SpanMode = spanMode;
            if (roomOn) {
                m_Room->Draw(full ? 1 : 0);
                d->m_CopyAndClear = 0;
            }
            // The table's vertices are made; the base makes the diamonds'.
            m_TableModel->DrawBase(0);
            m_TableModel->DrawPocketShades();
            d->EndCover();
            m_TableModel->EndTableState();
            clothDrawn = true;
        } else if (kept >= 0) {
            if (roomOn) {
                m_Room->Prepare(full ? 1 : 0);
                d->m_CopyAndClear = 0;
            } else if (!d->m_TransformsValid) {
                d->UpdateTransforms();
            }
            if (m_TableModel)
                m_TableModel->PrepareBase(full ? 1 : 0);
            std::memcpy(d->m_BackBuffer, S.background[kept].data(), framePixels * 2);
        } else {
            if (roomOn) {
                m_Room->Draw(full ? 1 : 0);
                d->m_CopyAndClear = 0;
            } else {
                const ssRect all = {0, 0, d->m_Width, d->m_Height};
                d->FillSolid(d->m_BackBuffer, &all, 0, d->m_Width * 2);   // rows of m_Width pixels
                if (!d->m_TransformsValid)
                    d->UpdateTransforms();
            }
            if (m_TableModel)
                m_TableModel->DrawBase(full ? 1 : 0);
            // Without a banner the picture with the cloth is kept instead.
            if (canKeep && !noBanner) {
                S.background[0].assign(d->m_BackBuffer, d->m_BackBuffer + framePixels);
                S.backgroundKey[0] = key;
            }
        }
        if (!S.ballsMoving)
            DrawResultBanner();
    }
    // 9. Put back what was under the HUD, then what was under the balls.
    const bool overlayShown = S.overlayCount > 0;
    if (incremental && overlayShown)
        RestoreOverlayArea();
    S.overlayCount = 0;
    if (incremental)
        for (uint32_t i = 0; i < S.lastCount; ++i)
            if (cqBallSprite* s = m_BallSprites[S.lastBalls[i]])
                s->RestoreBackground();
    // 10.
    d->SetTransform(ssTransformWorld, m_Room ? &m_Room->m_Matrix : &room);
    d->UpdateTransforms();
    const ssMatrix combined = d->m_Transforms[ssTransformWorldViewProj];
    PrepareRailGroups();
    ProjectBalls();
    SortDrawList();
    auto place = [&](const cqDrawItem& item) {
        cqBallSprite* s = m_BallSprites[item.index];
        if (!s)
            return s;
        s->m_X = (item.screenX + 0x80) >> 16;
        s->m_Y = (item.screenY + 0x80) >> 16;
        s->m_Radius = (item.radius + 0x80) >> 16;
        s->m_XFx = item.screenX;
        s->m_YFx = item.screenY;
        s->m_RadiusFx = item.radius;
        s->m_PackedDepth = item.packedDepth;
        return s;
    };
    // 11. Save the table under every ball (not on full frames: the frame
    // after saves, and incremental frames keep saving).
    S.lastCount = 0;
    bool tableDrawn = false;
    if (!full && S.count > 0) {
        if (prevFull) {
            tableDrawn = true;
            if (m_TableModel) {
                if (kept == 1)
                    m_TableModel->EndTableState();
                else if (!clothDrawn)
                    m_TableModel->DrawTextured();
                m_TableModel->DrawRailsAll();
            }
        }
        bool saved = true;
        for (uint32_t i = 0; i < S.count; ++i) {
            const cqDrawItem& item = *S.list[i];
            if (cqBallSprite* s = place(item)) {
                s->SetSaveRect(BallArea(*this, item, combined.m));
                saved = s->SaveBackground() && saved;
                S.lastBalls[S.lastCount++] = item.index;
            }
        }
        // The arena could not hold every save: the next frame is drawn
        // whole instead of restoring overlapping blocks.
        if (!saved)
            S.forceFull = 1;
    }
    // 12, 13. On full frames and the frame after the table is drawn first,
    // so that the shadows lie on the cloth and not under it; every frame
    // then draws the shadows and the balls interleaved with all six rail
    // groups, so an incremental frame is the full frame's picture.
    if (!incremental && m_TableModel) {
        // The pocket shadows darken what lies under them: drawn once.
        if (kept == 1) {
            // Already in the kept picture.
            if (tableDrawn)
                m_TableModel->DrawRails();
            else
                m_TableModel->EndTableState();
        } else {
            if (!tableDrawn && !clothDrawn)
                m_TableModel->DrawTextured();
            m_TableModel->DrawRails();
            if (canKeep && !tableDrawn && noBanner) {
                S.background[1].assign(d->m_BackBuffer, d->m_BackBuffer + framePixels);
                S.backgroundKey[1] = key;
            }
        }
    }
    for (uint32_t i = 0; i < S.count; ++i)
        if (cqBallSprite* s = place(*S.list[i]))
            s->DrawShadow();
    d->SetTransform(ssTransformWorld, m_Room ? &m_Room->m_Matrix : &room);
    DrawSceneInterleaved();
    // 14.
    if (m_CueModel)
        d->SetTransform(ssTransformWorld, &m_CueModel->m_Matrix);
    // 15. Tracking lines, gone while the cue shaft is held.
    if (S.tracking && S.tracking->Shown() && !S.shaftGrabbed) {
        S.tracking->Draw();
        if (m_CueModel)
            d->SetTransform(ssTransformWorld, &m_CueModel->m_Matrix);
    }
    // 16. HUD on full frames and the frame after, while the balls rest; an
    // incremental frame draws it again when it was on screen (over what
    // this frame drew), so that balls and rails never cut into it. What
    // lies under it is kept for the next frame to put back first.
    if (incremental ? overlayShown && S.hudShown : !S.ballsMoving && S.hudShown) {
        if (full)
            cqKeepUnderHud(*this, *d);
        else if (!SaveOverlayArea(false)) {
            S.overlayCount = 0;
            S.forceFull = 1;
        }
        DrawHud();
    }
    // 17.
    S.lastFrameFull = full ? 1 : 0;
    S.full = 0;
    if (m_View) {
        m_View->m_Dirty = 0;
        m_View->m_Changed = 0;
    }
}
