// The demo's counter: a figure counting up in the top right (Z adds 1000). It appears in games
// whose data folder holds the digits demo\picture\digits\0.png to 9.png. (The demo's pictures
// are the scenario's: demo\data\scenario\pictures.txt.)
#pragma once

// Joins it to the application's media objects; call before RunApplication.
void InstallDemoPicture();
