// The demo's skeletons: a skeletal mascot that waves, and the loading wait skeleton turning in a
// corner. They appear in games whose data folder holds demo\skeleton\mascot.atlas.
#pragma once

// Joins the skeletons to the application's media objects; call before RunApplication.
void InstallDemoSkeletons();
