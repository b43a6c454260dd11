// Rooms/<Room>.ark: one room's table and stick models and textures, its
// walls, floor and ceiling, and its music "<Room>.ogg".
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/Models.h"

bool BuildRoomArchive(int room, const char* name, ArkWriter& ark) {
    (void)name;
    bool ok = AddRoomModels(room, ark);
    ok = AddRoomTextures(room, ark) && ok;
    return ok && ark.Ok();
}
