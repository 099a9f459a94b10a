/*
 * Implements the cross-fade player for the three channel kinds, instantiated explicitly at the end
 * so the header needs no template bodies. Two channels alternate: each new name flips current, and
 * the old channel fades out while the new one fades in.
 */
#include "media/sound/players.h"

#include "platform/plat.h"

template <class Channel>
void CCrossFadePlayer<Channel>::Play(const std::string& name, bool loop, int64_t loopPos) {
    // For the same name, the channel restarts only when it has stopped or faded to a scale of 0,
    // then fades back to full.
    if (name == currentName) {
        Channel& channel = channels[current];
        if (channel.IsSounding()) return;
        channel.Play(loop, loopPos);
        channel.FadeTo(1.0f);
        return;
    }
    Channel& leaving = channels[current];
    current ^= 1;
    Channel& entering = channels[current];
    entering.Load(name);
    if (leaving.IsSounding()) {
        entering.FadeTo(1.0f);
    } else {
        // With nothing to cross over, the channel starts at full level with no fade pending.
        // Without this it would keep the scale left by an earlier fade-out.
        entering.scale = entering.fadeOrigin = entering.fadeTarget = 1.0f;
        entering.fadeFramesLeft = 0;
    }
    entering.Play(loop, loopPos);
    leaving.FadeTo(0.0f);
    currentName = name;
    loopPosition = loopPos;
}

template <class Channel>
void CCrossFadePlayer<Channel>::TogglePause() {
    Channel& channel = channels[current];
    if (channel.handle == -1) return;
    if (channel.paused) {
        plat::SoundPlay(channel.handle, plat::PlayType::Loop, false);
        channel.paused = 0;
    } else {
        plat::SoundStop(channel.handle);
        channel.paused = 1;
    }
}

template class CCrossFadePlayer<CBGMObject>;
template class CCrossFadePlayer<CBackgroundSEObject>;
template class CCrossFadePlayer<CBackgroundHSEObject>;
