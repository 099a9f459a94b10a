// The demo's picture and counter: a picture in the top-left quarter that the keys fade (X) and
// shake (S), and a figure counting up in the top right (Z adds 1000). They appear in games
// whose data folder holds demo\picture\background.png.
#pragma once

// Joins them to the application's media objects; call before RunApplication.
void InstallDemoPicture();
