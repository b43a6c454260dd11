// The ".cqo" model reader, both users: the table model (parts, weld, rail
// groups, diamonds) and the cue stick's model; a file either reader takes
// is then drawn from a few cameras.
#include <cstdint>
#include <memory>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssMediaLoaders.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "pool/cqPool.h"
#include "view/cqModel.h"
#include "view/cqTableModel.h"
#include "view/cqView.h"

namespace {

// Built once by Get and never freed, so every input draws with the same display, pool and view.
struct Scene {
    ssDisplayS16 display;
    std::unique_ptr<cqPool> pool = std::make_unique<cqPool>();
    cqView view;
};

// The headless backend and media loaders are installed before the display is initialised, and the
// pool gets its display and table size before its pocket, table and rail geometry are built. The
// view is tied to the pool and display last.
Scene* Get() {
    static Scene* s = [] {
        plat::DeviceProfile p;
        p.width = 240;
        p.height = 320;
        plat::Install(plat::CreateHeadlessBackend(p));
        ssInstallMediaLoaders();
        auto* scene = new Scene();
        scene->display.UseGDI = true;
        // Set before Init, so the display starts up turned.
        scene->display.m_Rotate = 1;
        scene->display.Init(nullptr, 240, 320, 16, nullptr);
        int focal = 0;
        scene->display.SetPerspective(24.0f * 0.017444445f, &focal);
        scene->pool->m_Display = &scene->display;
        scene->pool->SetTableSize(0x130000, 0x260000);
        scene->pool->InitPocketGeometry();
        scene->pool->InitTableGeometry();
        scene->pool->SetupRailGroups();
        scene->view.m_Pool = scene->pool.get();
        scene->view.SetDisplay(&scene->display);
        return scene;
    }();
    return s;
}

}  // namespace

// The same bytes are tried first as the table model, then as the cue stick's model. Each is drawn
// only if its own loader accepts the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene* s = Get();
    ssDisplayS16& d = s->display;
    const int32_t target[3] = {0, 0, 0};
    // Each row holds a yaw, a pitch and a distance. Every camera looks at the origin given by
    // target.
    const int32_t poses[3][3] = {{0, -0x1800, 0x400000}, {0x8000, -0x8000, 0x200000}, {0x20000, -0x10000, 0x500000}};

    cqTableModel table;
    table.SetTextures(&d, nullptr, nullptr);
    table.SetPool(s->pool.get());
    // The diamonds are set up only for an accepted file. The table is then drawn once per pose,
    // each pass between BeginDraw and EndDraw.
    if (table.LoadFromMemory(data, size)) {
        table.InitDiamonds();
        for (const auto& pose : poses) {
            s->view.m_Yaw = pose[0];
            s->view.m_Pitch = pose[1];
            s->view.SetDistance(pose[2]);
            s->view.SetTarget(target);
            s->view.Apply();
            d.BeginDraw();
            table.DrawBase(1);
            table.DrawTextured();
            table.DrawRailsAll();
            // Rail groups 0 to 5 are drawn one by one as well as all together.
            for (int g = 0; g < 6; ++g) table.DrawRailGroup(g);
            d.EndDraw();
        }
    }
    // Free runs whether or not the load succeeded, so a rejected file also goes through the
    // release path.
    table.Free();

    cqModel stick;
    stick.Init(&d, nullptr);
    if (stick.LoadFromMemory(data, size)) {
        // The stick's matrix starts as identity with only element 14 changed, and is drawn once.
        ssDisplay::SetIdentity(&stick.m_Matrix);
        stick.m_Matrix.m[14] = 0x100000;
        d.BeginDraw();
        stick.Draw(1);
        d.EndDraw();
    }
    stick.Free();
    return 0;
}
