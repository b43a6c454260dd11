// Table geometry: cushion lines and their spans, pockets, jaw points and
// jaw faces, all derived from the half width W and half length L.
#include <cstring>

#include "pool/cqPool.h"

namespace {

// Raw 2.30 parts of the jaw normals.
constexpr int32_t kN1 = 338831054;   // 0.315561
constexpr int32_t kN2 = 1018879297;  // 0.948905
constexpr int32_t kN3 = 846977594;   // 0.788809
constexpr int32_t kN4 = 659962468;   // 0.614638

// Jaw normals (x, z): each points from its jaw face into the table and
// towards the pocket mouth.
const int32_t kJawNormal[12][2] = {
    {kN1, -kN2}, {kN1, kN2}, {-kN1, -kN2}, {-kN1, kN2},
    {kN3, -kN4}, {-kN4, kN3}, {kN3, kN4}, {-kN4, -kN3},
    {-kN3, -kN4}, {kN4, kN3}, {-kN3, kN4}, {kN4, -kN3},
};

constexpr int32_t kJawC = 176640;    // 2.6953125: side-pocket jaw from z = 0
constexpr int32_t kJawD = 206080;    // 3.14453125: corner jaw from the corner
constexpr int32_t kCornerOff = 57344;    // 0.875
constexpr int32_t kSideOff = 188416;     // 2.875
constexpr int32_t kCaptureRadius = 0x24000;  // 2.25
constexpr int32_t kSpanSideMin = 176638;
constexpr int32_t kSpanEnd = 206078;

// Which jaws bound each cushion's ends (drawing data).
const int kCushionJaws[6][2] = {{5, 9}, {1, 4}, {3, 8}, {0, 6}, {7, 11}, {2, 10}};

}  // namespace

void cqPool::SetTableSize(int32_t halfWidth, int32_t halfLength) {
    m_HalfWidth = halfWidth;
    m_HalfLength = halfLength;
    InitTableGeometry();
    // The rack spots are measured from the table's length.
    InitRacks();
    // So are the computer player's pocket points (the table model takes them too).
    InitPocketGeometry();
}

void cqPool::InitTableGeometry() {
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    const int32_t one = 0x10000;
    m_RailMinX = one - W;
    m_RailMaxX = W - one;
    m_RailMinZ = one - L;
    m_RailMaxZ = L - one;

    const int32_t cx = W + kCornerOff, cz = L + kCornerOff, sx = W + kSideOff;
    const int32_t pockets[6][2] = {{-cx, -cz}, {cx, -cz}, {-cx, cz}, {cx, cz}, {-sx, 0}, {sx, 0}};
    for (int k = 0; k < 6; ++k) {
        m_PocketCentre[k][0] = pockets[k][0];
        m_PocketCentre[k][1] = 0;
        m_PocketCentre[k][2] = pockets[k][1];
    }

    const int32_t c = kJawC, d = kJawD;
    const int32_t jaws[12][2] = {
        {-W, c}, {-W, -c}, {W, c}, {W, -c},
        {-W, -(L - d)}, {-(W - d), -L}, {-W, L - d}, {-(W - d), L},
        {W, -(L - d)}, {W - d, -L}, {W, L - d}, {W - d, L},
    };
    for (int i = 0; i < 12; ++i) {
        m_JawPoint[i][0] = jaws[i][0];
        m_JawPoint[i][1] = 0;
        m_JawPoint[i][2] = jaws[i][1];
        m_JawNormal[i][0] = kJawNormal[i][0];
        m_JawNormal[i][1] = 0;
        m_JawNormal[i][2] = kJawNormal[i][1];
    }

    std::memset(m_CushionNormal, 0, sizeof m_CushionNormal);
    m_CushionNormal[0][0] = 0x40000000;    // 16: x = -W
    m_CushionNormal[1][0] = -0x40000000;   // 17: x = +W
    m_CushionNormal[4][2] = 0x40000000;    // 20: z = -L
    m_CushionNormal[5][2] = -0x40000000;   // 21: z = +L

    // Drawing data of the six cushions.
    const int32_t e = 0x10100, f = 109312, g = 123904;
    const int32_t centres[6][2] = {{0, -L}, {-W, -L / 2}, {W, -L / 2}, {-W, L / 2}, {0, L}, {W, L / 2}};
    const int32_t ends[6][2][2] = {
        {{e - W, -L - f}, {W - e, -L - f}},
        {{-W - f, -g}, {-W - f, e - L}},
        {{W + f, -g}, {W + f, e - L}},
        {{-W - f, g}, {-W - f, L - e}},
        {{e - W, L + f}, {W - e, L + f}},
        {{W + f, g}, {W + f, L - e}},
    };
    for (int k = 0; k < 6; ++k) {
        m_CushionCentre[k][0] = centres[k][0];
        m_CushionCentre[k][1] = 0;
        m_CushionCentre[k][2] = centres[k][1];
        for (int j = 0; j < 2; ++j) {
            m_CushionEnds[k][j][0] = ends[k][j][0];
            m_CushionEnds[k][j][1] = 0;
            m_CushionEnds[k][j][2] = ends[k][j][1];
            const int jaw = kCushionJaws[k][j];
            m_CushionJawNormals[k][j][0] = kJawNormal[jaw][0];
            m_CushionJawNormals[k][j][1] = 0;
            m_CushionJawNormals[k][j][2] = kJawNormal[jaw][1];
        }
    }
    InitJawTips();
}

void cqPool::InitJawTips() {
    m_CaptureRadiusSq = uint64_t(kCaptureRadius) * uint64_t(kCaptureRadius);
    for (int i = 0; i < 12; ++i) {
        // J + 1.0 x N: the normal is 2.30, one radius is 16.16.
        m_JawLine[i][0] = m_JawPoint[i][0] + (m_JawNormal[i][0] >> 14);
        m_JawLine[i][1] = 0;
        m_JawLine[i][2] = m_JawPoint[i][2] + (m_JawNormal[i][2] >> 14);
    }
}

bool cqPool::InSideCushionSpan(int32_t z) const {
    const int64_t a = z < 0 ? -int64_t(z) : int64_t(z);
    return a <= int64_t(m_HalfLength) - kSpanEnd && a >= kSpanSideMin;
}

bool cqPool::InEndCushionSpan(int32_t x) const {
    const int64_t a = x < 0 ? -int64_t(x) : int64_t(x);
    return a <= int64_t(m_HalfWidth) - kSpanEnd;
}
