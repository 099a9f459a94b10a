/*
 * Captures the screen once at construction and, while running, draws that capture over the scene,
 * either fading it out or wiping it through a rule picture. The border position v grows linearly
 * from borderFrom to borderTo over the length, and Update counts frames until the transition ends
 * and, unless kept, deletes itself. The destructor frees the rule image only when one was loaded,
 * and always releases the capture.
 */
#include "adv/screens/effects/transition.h"

#include "core/base/folders.h"
#include "core/base/messages.h"
#include "core/util/paths.h"
#include "platform/plat.h"

CTransition::CTransition(int len, int border, bool keepFlag, const std::string& ruleName)
    : length(len), borderWidth(border), keep(keepFlag ? 1 : 0) {
    kind = kTaskKind;
    SetPriority(kPriority);
    capture.CaptureScreen();
    // A rule name leading out of the data folder is refused with a box; hasRule stays 0, so the
    // transition falls back to the cross-fade.
    if (!ruleName.empty() && !StaysInsideFolder(ruleName)) {
        ShowFatalError("%s is outside the data folder and is not read", ruleName.c_str());
    } else if (!ruleName.empty()) {
        const std::string path = NormalizePath(g_DataFolder + ruleName);
        rule = plat::LoadRuleImage(path);
        // A negative handle means the load failed; hasRule is set only on success, so the
        // destructor deletes only an image that exists.
        if (rule >= 0)
            hasRule = 1;
        else
            ShowFatalError("%s 読み込みに失敗しました", ShownPath(path).c_str());
    }
}

CTransition::~CTransition() {
    if (hasRule) plat::DeleteImage(rule);
    capture.Release();
}

void CTransition::Update() {
    if (!running) return;
    ++counter;
    if (counter >= length) {
        running = 0;
        // A kept transition survives its end: IsRunning turns false and Draw returns at once, so
        // the task stays in place and draws nothing.
        if (!keep) delete this;
    }
}

int CTransition::BorderPosition() const {
    if (length <= 0) return borderTo;
    // For example, length 30 and counter 15 give 255 x 15 / 30 + 0 = 127.5, truncated to 127.
    return static_cast<int>(static_cast<float>(borderTo - borderFrom) * static_cast<float>(counter) /
                                static_cast<float>(length) +
                            static_cast<float>(borderFrom));
}

void CTransition::Draw() {
    if (!running || length <= 0) return;
    const int v = BorderPosition();
    if (hasRule) {
        SetBlend(kBlendNormal, 255);
        plat::DrawImageWithRule(DrawOffsetX(), DrawOffsetY(), capture.CurrentImage(), false, rule, v,
                                borderWidth);
    } else {
        // Alpha 255 - v: at counter 0 the capture covers the screen fully, and at v = 255 it is
        // gone.
        capture.DrawRotated(0, 0, kBlendNormal, 255 - v, 100, 100, 0.0f);
    }
}
