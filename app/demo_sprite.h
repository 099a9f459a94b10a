// The demo's walker: a part-animated sprite that waves, and shows its badge while the mouse is
// over it. It appears in games whose data folder holds demo\sprite\walker.ssf.
#pragma once

// Joins the walker to the application's media objects; call before RunApplication.
void InstallDemoSprite();
