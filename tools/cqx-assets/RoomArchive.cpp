// Rooms/<Room>.ark: one room's table and stick models and textures, its
// walls, floor and ceiling, and its music "<Room>.ogg".
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/Models.h"
#include "tools/cqx-assets/Music.h"

bool BuildRoomArchive(int room, const char* name, ArkWriter& ark) {
    bool ok = AddRoomMusic(room, name, ark);
    ok = AddRoomModels(room, ark) && ok;
    ok = AddRoomTextures(room, ark) && ok;
    return ok && ark.Ok();
}
