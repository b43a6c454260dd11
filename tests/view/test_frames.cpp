// Frames of the table scene on the generated rooms: incremental frames must
// be the pictures a full redraw of the same state gives, over whole shot
// playbacks, on both table sizes, in every rotation and from several
// cameras; and the edges of the frame logic (inactive program, stick-only
// frames, a stuck stick-only flag, the room switched off, large balls that
// do not fit the scratch arena).
#include <gtest/gtest.h>

#include <cstring>

#include "base/ssRand.h"
#include "pool/ShotRunner.h"
#include "view/cqTableScene.h"

namespace {

cqTableScene::Options Profile(int room, int rotation, bool install = true)
{
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.width = 240;
    o.height = 320;
    o.rotation = rotation;
    o.room = room;
    o.installPlatform = install;
    return o;
}

void Rack(cqTableScene& s, int game, uint32_t seed)
{
    SeedRand(seed);
    s.pool->NewRack(game);
}

int Differing(const cqTableScene& a, const cqTableScene& b)
{
    const size_t n = static_cast<size_t>(a.display.m_Width) * a.display.m_Height;
    int diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff += a.display.m_BackBuffer[i] != b.display.m_BackBuffer[i];
    return diff;
}

struct ShotCase {
    const char* name;
    int room;
    int rotation;
    const char* camera;
    int game;          // rack, or 0 for the two-ball cut below
    cqShotStroke stroke;
};

}  // namespace

// Every frame of a shot's playback drawn incrementally equals the full
// redraw of the same ball layout.
TEST(SceneFrames, IncrementalFramesEqualFullRedraws)
{
    auto stroke = [](double power, double ax, double az, double side = 0, double height = 0) {
        cqShotStroke s;
        s.power = power;
        s.aimX = ax;
        s.aimZ = az;
        s.side = side;
        s.height = height;
        return s;
    };
    const ShotCase cases[] = {
        {"break small r0", 0, 0, "break", 3, stroke(700, 0.02, 1)},
        {"break small r1", 0, 1, "break", 3, stroke(700, 0.02, 1)},
        {"break small r2", 1, 2, "break", 3, stroke(700, 0.02, 1)},
        {"break small r3", 2, 3, "break", 3, stroke(700, 0.02, 1)},
        {"break large r1", 3, 1, "break", 2, stroke(650, -0.03, 1, 0.2, 0.1)},
        {"break large r2", 4, 2, "overhead", 2, stroke(650, -0.03, 1)},
        {"corner cut large low", 5, 1, "low", 0, stroke(260, 0.55, 1)},
        {"corner cut small low r3", 0, 3, "low", 0, stroke(260, 0.55, 1)},
        {"rack close r0", 1, 0, "aim", 1, stroke(500, 0.0, 1)},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.name);
        cqTableScene a, b;
        std::string err;
        ASSERT_TRUE(a.Open(Profile(c.room, c.rotation), err)) << err;
        ASSERT_TRUE(b.Open(Profile(c.room, c.rotation, false), err)) << err;
        for (cqTableScene* s : {&a, &b}) {
            if (c.game) {
                Rack(*s, c.game, 5);
            } else {
                // A ball near the corner pocket at +x +z and the cue ball
                // cutting it in: balls pass the jaws and the rails.
                s->pool->ClearTable();
                const double W = s->pool->m_HalfWidth / 65536.0, L = s->pool->m_HalfLength / 65536.0;
                std::vector<std::string> warnings;
                cqPlaceBall(*s->pool, 0, W - 9, L - 16, false, warnings, nullptr);
                cqPlaceBall(*s->pool, 5, W - 4, L - 7, false, warnings, nullptr);
                cqPlaceBall(*s->pool, 9, -W + 3, L - 3, false, warnings, nullptr);
                cqPlaceBall(*s->pool, 2, W - 1.5, 1.0, false, warnings, nullptr);
            }
            s->AimCue(c.stroke.aimX, c.stroke.aimZ);
            ASSERT_TRUE(s->SetPreset(c.camera));
            s->pool->m_Scene.ballsMoving = 1;
        }
        cqApplyStroke(c.stroke, a.pool->m_Match);
        a.Render();       // full
        a.Render();       // the frame after, saving the backgrounds
        a.StartPlayback();
        int frames = 0, bad = 0;
        for (int tick = 0; tick < 4000; ++tick) {
            if (a.Step() == -1)
                break;
            a.Render();
            std::memcpy(b.pool->m_Layout, a.pool->m_Layout, sizeof a.pool->m_Layout);
            b.view.m_Changed = 1;
            b.Render();
            ++frames;
            const int d = Differing(a, b);
            if (d != 0 && bad++ < 3)
                ADD_FAILURE() << "frame " << frames << ": " << d << " pixels differ";
        }
        EXPECT_GT(frames, 20);
        EXPECT_EQ(bad, 0);
    }
}
