// The demo's menu: three buttons and a volume slider in a button group, answering the mouse, the
// keys and the pad. A lamp beside the buttons marks the one chosen last. It appears in games whose
// data folder holds demo\menu\button0.png.
#pragma once

// Joins the menu to the application's media objects; call before RunApplication.
void InstallDemoMenu();
