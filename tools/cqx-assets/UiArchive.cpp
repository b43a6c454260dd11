// UI/res.ark: the user-interface resources (fonts, menu images, title
// images, ball icons and sprites' maps, portraits, sound effects). Each kind
// of resource is added by its own function, called from here in a fixed
// order.
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/UiParts.h"
#include "tools/cqx-assets/Models.h"

bool BuildUiArchive(ArkWriter& ark) {
    bool ok = AddFonts(ark);
    ok = AddTitleArt(ark) && ok;
    ok = AddUiToolkitArt(ark) && ok;
    ok = AddMenuArt(ark) && ok;
    ok = AddPortraits(ark) && ok;
    ok = AddSoundEffects(ark) && ok;
    ok = AddBallArt(ark) && ok;
    ok = AddCareerArt(ark) && ok;
    ok = AddButtonBarArt(ark) && ok;
    return ok && ark.Ok();
}
