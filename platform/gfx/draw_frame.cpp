// Frames kept: the signature a frame is compared by.
#include "platform/gfx/draw_frame.h"

#include <cstring>

#include "platform/gfx/gfx_internal.h"

namespace plat::gfx {
namespace {

ptrdiff_t Extent(const Surface& s) {
    return ptrdiff_t(s.height - 1) * s.stride + s.width;
}
bool Overlap(const Surface& a, const Surface& b) {
    return a.pixels < b.pixels + Extent(b) && b.pixels < a.pixels + Extent(a);
}

}  // namespace

bool FrameKeeper::IsTarget(const Surface* s) const {
    return s && s->pixels == frame_.pixels && s->width == frame_.width && s->height == frame_.height &&
           s->stride == frame_.stride;
}

void FrameKeeper::Hold(const Surface* reads, const Surface* reads2) {
    holding_ = true;
    NoteRead(reads);
    NoteRead(reads2);
}

void FrameKeeper::Note(const void* bytes, size_t n) {
    if (!holding_) return;
    if (!bytes) {
        frameBroken_ = true;
        return;
    }
    const auto* b = static_cast<const std::byte*>(bytes);
    sig_.insert(sig_.end(), b, b + n);
}

void FrameKeeper::NoteWrite(const Surface& s) {
    if (framing_ && Overlap(s, frame_)) frameBroken_ = true;
    if (verifyPending_ && Overlap(s, frame_)) verifyPending_ = false;
}

// The picture a held draw reads, by its count of writes; one the table does not know makes the
// frame one that is never dropped.
void FrameKeeper::NoteRead(const Surface* s) {
    if (!s || frameBroken_) return;
    auto it = caches_.find(s->pixels);
    if (it == caches_.end() && cacheRebuilds_ < 4) {
        ++cacheRebuilds_;
        caches_.clear();
        Images().ForEach([this](int, const ImageEntry& e) {
            if (e.cache) caches_[e.surf.pixels] = e.cache.get();
        });
        it = caches_.find(s->pixels);
    }
    if (it == caches_.end()) {
        frameBroken_ = true;
        return;
    }
    Append(it->second->id);
    Append(it->second->writes);
}

void FrameKeeper::AddCommand(const void* run, const void* rowsOf, int top, int bottom, const void* data,
                             size_t size) {
    Append(run);
    Append(rowsOf);
    Append(top);
    Append(bottom);
    Append(size);
    const auto* b = static_cast<const std::byte*>(data);
    sig_.insert(sig_.end(), b, b + size);
}

bool FrameKeeper::End(const Surface* target, bool whole) {
    if (whole) {
        // The bytes kept for the commands, after them.
        for (const auto& [p, n] : kept_) {
            const auto* b = static_cast<const std::byte*>(p);
            sig_.insert(sig_.end(), b, b + n);
        }
    }
    const bool same = whole && lastWhole_ && sig_ == lastSig_;
    holding_ = false;
    kept_.clear();
    if (same && lastVerified_) {
        Start(target);
        return true;
    }
    lastVerified_ = false;
    if (same) {
        // Drawn over the pixels of the frame before: compared with them once drawn (Drawn).
        verifyCopy_.resize(size_t(target->width) * size_t(target->height));
        for (int y = 0; y < target->height; ++y)
            std::memcpy(verifyCopy_.data() + size_t(y) * target->width,
                        target->pixels + ptrdiff_t(y) * target->stride, size_t(target->width) * 4);
        verifyPending_ = true;
    }
    lastSig_.swap(sig_);
    lastWhole_ = whole;
    Start(target);
    return false;
}

// The first repeat of a frame, drawn: whether it left the pixels it was drawn over.
void FrameKeeper::Drawn() {
    kept_.clear();
    if (!verifyPending_) return;
    verifyPending_ = false;
    const Surface& t = frame_;
    if (verifyCopy_.size() != size_t(t.width) * size_t(t.height)) return;
    bool equal = true;
    for (int y = 0; y < t.height && equal; ++y)
        equal = std::memcmp(verifyCopy_.data() + size_t(y) * t.width, t.pixels + ptrdiff_t(y) * t.stride,
                            size_t(t.width) * 4) == 0;
    lastVerified_ = equal && lastWhole_;
}

void FrameKeeper::Stop() {
    framing_ = false;
    holding_ = false;
    lastWhole_ = false;
    lastVerified_ = false;
    verifyPending_ = false;
}

void FrameKeeper::Start(const Surface* target) {
    framing_ = true;
    frameBroken_ = false;
    frame_ = *target;
    sig_.clear();
    caches_.clear();
    cacheRebuilds_ = 0;
}

}  // namespace plat::gfx
