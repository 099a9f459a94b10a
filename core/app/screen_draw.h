// Blend state and the whole-screen drawing every layer shares: the blend-kind mapping, the
// fade cover and the present of the main surface.
#pragma once

class CMain;

// Blend kinds: 0 normal (none at alpha 255, else alpha), 1 add, 2 subtract, 3 and 4 keep the
// current mode, 5 alpha, 6 inverted source colour, 7 alpha-weighted multiply. Alpha is
// clamped to 0..255. The platform is called only when kind or alpha changed.
void SetBlend(int kind, int alpha);
// Forgets the remembered blend state after a writer set the platform's mode directly.
void ResetBlendState();
extern int g_BlendMode;
extern int g_BlendAlpha;

// Covers the screen area (plus the draw offset) with the colour at the given alpha (0..1).
void FadeScreen(int r, int g, int b, float alpha);
// Stretches the main surface into the window at the present scale and offsets.
void PresentMainScreen(CMain& main);
