// The texture and font loaders of the display caches. The display knows
// textures and fonts only through these hooks (ssDisplay::SetMediaLoaders);
// whoever creates the display installs them once at start-up.
#pragma once

struct ssMediaLoaders;

// The loaders of ssTexture, ssFont and ssFontS16.
const ssMediaLoaders* ssDefaultMediaLoaders();
// Installs them into the display caches.
void ssInstallMediaLoaders();
