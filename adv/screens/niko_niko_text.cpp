/*
 * Shows one comment line that enters at the right edge at a random height below a clear band,
 * moves by its step each update, and deletes itself after it has run far enough off the left.
 */
#include "adv/screens/niko_niko_text.h"

#include "core/app/cmain.h"
#include "platform/gfx/image.h"
#include "platform/text/font.h"

CNikoNikoText::CNikoNikoText(const std::string& line) {
    kind = kKind;
    SetPriority(kPriority);
    if (g_Main) {
        x = static_cast<float>(g_Main->screenWidth);
        // A screen no taller than the clear band puts every line at the top.
        const int band = g_Main->screenHeight - kKeepClearBelow;
        // The height is taken modulo the band. For example, a 720-pixel screen gives a band of 464
        // and a y of 0 to 463.
        y = band > 0 ? static_cast<float>(g_Main->random.Next() % uint32_t(band)) : 0.0f;
    }
    text.SetText(line);
    // The low five random bits OR 32 give a size of 32 to 63, and the size is 32 without the
    // application.
    text.SetFontSize(g_Main ? static_cast<int>((g_Main->random.Next() & 31) | 32) : 32);
    text.edgeColor = plat::MakeColor(0, 0, 0);
    text.edge = 1;
    text.ApplyFont();
    width = plat::GetTextWidth(text.sourceText.c_str(), static_cast<int>(text.sourceText.size()), text.font);
    if (width < 0) width = 0;
}

void CNikoNikoText::Update() {
    ++frameCounter;
    y += stepY;
    x += stepX;
    // The line deletes itself once it is more than twice its width past the left edge. A 300-pixel
    // line goes when x is below -600, and nothing touches its members after the delete.
    if (x < static_cast<float>(-2 * width)) delete this;
}

void CNikoNikoText::Draw() {
    text.DrawProgressive(x, y, 9999, 1.0f);
}
