// The demo's movie: a looping Theora clip with an alpha half, shown by a screen layer at the top
// between the picture and the counter. It appears in games whose data folder holds
// demo\movie\orb(L0)(A).ogv.
#pragma once

// Joins the movie layer to the application's media objects; call before RunApplication.
void InstallDemoMovie();
