// Frames kept (draw_queue.h's EndFrame): what a frame is compared by to tell that drawing it would
// leave the picture it is presented from as it is.
//
// A frame is what is drawn onto the picture presented between two presents. Its draws are held
// (recorded, not drawn, whatever the number of threads) until the present, which ends the frame:
// when they are the very draws of the last frame drawn whole (the same commands, the same bytes
// kept for them, every picture they read at the same count of writes) and the picture was not
// written otherwise meanwhile, drawing them again would give the pixels it has, and they are
// dropped. So that a frame that draws over what it finds (a trail left by translucent draws) is
// never taken for a still one, the first repeat of a frame is drawn and its pixels compared with
// those it was drawn over: only once they were the same are the repeats dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"

namespace plat::gfx {

struct PixelCache;

class FrameKeeper {
public:
    // Whether frames are being kept (from the first EndFrame to StopFrames), and s is the picture
    // the frame is presented from.
    bool Framing() const { return framing_; }
    bool IsTarget(const Surface* s) const;
    // Whether the draws onto the frame's picture are held now.
    bool Holding() const { return holding_; }

    // A draw onto the frame's picture is held with the frame's others (reading s, r2: nullptr for
    // none), or one that cannot be (reading its own target) breaks the frame.
    void Hold(const Surface* reads, const Surface* reads2);
    void Break() { frameBroken_ = true; }
    // The held draws are drawn before the frame's end (a flush, another target drawn): `any`, some
    // were held, and the frame is then one that is drawn.
    void DrawnEarly(bool any) {
        if (holding_ && any) frameBroken_ = true;
        holding_ = false;
    }
    // Bytes kept for the held draws (draw_queue.h's Keep): compared with the commands.
    void Kept(const void* p, size_t n) {
        if (holding_) kept_.emplace_back(p, n);
    }
    // What a draw just held points at besides pictures and kept bytes (nullptr: unknown, the frame
    // is never dropped).
    void Note(const void* bytes, size_t n);
    // Pixels written by other means than a draw (a look-up for writing).
    void NoteWrite(const Surface& s);

    // The frame presented from `target` ends with `count` draws held: whether its signature is to be
    // taken (then AddCommand for each, in order, before End).
    bool Whole(const Surface* target, size_t count) const {
        return framing_ && holding_ && !frameBroken_ && count > 0 && IsTarget(target);
    }
    void AddCommand(const void* run, const void* rowsOf, int top, int bottom, const void* data, size_t size);
    // Ends the frame (its signature complete when `whole`) and starts the next: true when its held
    // draws are to be dropped, false when they are to be drawn (the first repeat of a frame: its
    // pixels copied, compared once drawn, see Drawn).
    bool End(const Surface* target, bool whole);
    // The queue is drawn (its held bytes given up): a first repeat drawn is compared now.
    void Drawn();
    // No frame from now on (a present not left to be drawn, a mode change). The queue finishes
    // what it holds first.
    void Stop();

private:
    template <typename T>
    void Append(const T& v) {
        const auto* b = reinterpret_cast<const std::byte*>(&v);
        sig_.insert(sig_.end(), b, b + sizeof v);
    }
    void NoteRead(const Surface* s);
    void Start(const Surface* target);

    // The frame being drawn: its picture, whether its draws are held now and whether it can no
    // longer be compared; what it is compared by, and the same of the last frame drawn whole.
    bool framing_ = false, holding_ = false, frameBroken_ = false;
    Surface frame_{nullptr, 0, 0, 0, false};
    std::vector<std::byte> sig_, lastSig_;
    bool lastWhole_ = false, lastVerified_ = false, verifyPending_ = false;
    std::vector<uint32_t> verifyCopy_;
    std::vector<std::pair<const void*, size_t>> kept_;
    // The pictures' write counts by their pixels (rebuilt a few times a frame at most).
    std::unordered_map<const uint32_t*, const PixelCache*> caches_;
    int cacheRebuilds_ = 0;
};

}  // namespace plat::gfx
