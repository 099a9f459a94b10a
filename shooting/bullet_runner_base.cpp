/*
 * Holds the out-of-line parts of CBulletRunnerBase: direction wrapping, failure reports, the
 * budget exceptions, the frame-wide step accounting and the prefetch helpers. Budget overruns
 * throw BulletMLError from inside the library's run; Run catches it and hands it to Fail, which
 * sets failed_ and reports the document once. The frame's step pool is one static shared by every
 * runner. When the pool runs out, NoteFrameSpent records the frame and later runners wait; the
 * first Run in a new frame refills the pool through NewFrame, after reporting which documents
 * waited. The library's private change members are reached through member pointers named by an
 * explicit instantiation.
 */
#include "shooting/bullet_runner_base.h"

#include <bulletml/bulletmlerror.h>
#include <bulletml/bulletmlrunnerimpl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "core/app/cmain.h"
#include "core/base/messages.h"
#include "shooting/bulletml_document.h"
#include "shooting/world.h"

namespace {

// Null for a null state, or for one whose BulletML is not a CBulletDocument. Such a runner reports
// failures with an empty name, and on every failure.
CBulletDocument* DocumentOf(BulletMLState* state) {
    return state ? dynamic_cast<CBulletDocument*>(state->getBulletML()) : nullptr;
}

}  // namespace

// Reached only for values outside [0, 360). A negative remainder gets one turn added, so -90
// becomes 270.
double CBulletRunnerBase::DegreesOutsideOneTurn(double direction) {
    const double d = bulletbounds::WithinOneTurn(direction);
    return d < 0 ? d + 360.0 : d;
}

namespace {

// The library's changes under way (direction, speed, acceleration), members it keeps to itself: an
// explicit instantiation may name them (it is not access-checked), which gives their addresses.
// (The library holds them in the old auto_ptr.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
using ChangeMember = std::auto_ptr<LinearFunc<int, double>> BulletMLRunnerImpl::*;
#pragma GCC diagnostic pop
// ChangesOf is only declared here, as a friend. The NameChanges instantiation below defines it,
// and the ChangeMembers argument lets argument-dependent lookup find it. Exactly one such
// instantiation must exist for ChangesOf to have a definition.
struct ChangeMembers {
    friend constexpr std::array<ChangeMember, 4> ChangesOf(ChangeMembers);
};
template <ChangeMember Dir, ChangeMember Speed, ChangeMember AccelX, ChangeMember AccelY>
struct NameChanges {
    friend constexpr std::array<ChangeMember, 4> ChangesOf(ChangeMembers) {
        return {Dir, Speed, AccelX, AccelY};
    }
};
// An explicit instantiation may name these private members, and the four pointers are fixed into
// ChangesOf's return value.
template struct NameChanges<&BulletMLRunnerImpl::changeDir_, &BulletMLRunnerImpl::changeSpeed_,
                            &BulletMLRunnerImpl::accelx_, &BulletMLRunnerImpl::accely_>;

}  // namespace

const void* CBulletRunnerBase::PrefetchState() const {
    if (impl_.empty()) return nullptr;
    const BulletMLRunnerImpl* impl = impl_.front();  // the first a run steps
    const char* bytes = reinterpret_cast<const char*>(impl);
    // One prefetch per 64-byte step across the whole object; a 200-byte state, say, would get
    // four, at 0, 64, 128 and 192.
    for (size_t at = 0; at < sizeof(BulletMLRunnerImpl); at += 64) __builtin_prefetch(bytes + at);
    return impl;
}

void CBulletRunnerBase::PrefetchChanges(const void* state) {
    if (!state) return;
    // Computed once from the instantiation above. An empty auto_ptr (no change under way) is not
    // fetched.
    static constexpr std::array<ChangeMember, 4> kChanges = ChangesOf(ChangeMembers{});
    const auto* impl = static_cast<const BulletMLRunnerImpl*>(state);
    for (ChangeMember m : kChanges)
        if (const LinearFunc<int, double>* change = (impl->*m).get()) __builtin_prefetch(change);
}

CBulletRunnerBase::CBulletRunnerBase(CBulletDocument* document)
    : BulletMLRunner(document), document_(document) {}
CBulletRunnerBase::CBulletRunnerBase(BulletMLState* state) : CBulletRunnerBase(state, DocumentOf(state)) {}
CBulletRunnerBase::CBulletRunnerBase(BulletMLState* state, CBulletDocument* document)
    : BulletMLRunner(state), document_(document) {}

void CBulletRunnerBase::Fail(const char* error) {
    // Set before the report, so Run returns false even when the report is skipped.
    failed_ = true;
    // Told once for a document, however many runners it ends.
    if (!document_ || document_->TakeFirstRunError())
        ShowFatalError("BulletML:\"%s\" %s", document_ ? ShownPath(document_->Name()).c_str() : "", error);
}

void CBulletRunnerBase::StepBudgetSpent(bool run) {
    // A false run means the frame's shared pool, not the per-run limit, capped stepLimit_. With
    // 500 steps left in the frame, step 501 lands here with steps_ at 501, well below
    // kMaxStepsPerRun.
    if (!run)
        throw BulletMLError("took the last of the " + std::to_string(kMaxStepsPerFrame) +
                            " steps all documents may take in one frame");
    throw BulletMLError("more than " + std::to_string(kMaxStepsPerRun) +
                        " steps in one frame (a repeat or reference that never waits?)");
}

namespace {

int64_t g_spentFrame = -1;                     // the frame in which the runners spent the frame's steps
std::set<std::string> g_waitingDocuments;      // documents whose runners waited in that frame
std::set<std::string> g_toldWaitingDocuments;  // those already named in a report

int64_t FrameNumber() {
    return g_Main ? static_cast<int64_t>(g_Main->frameCount) : -1;
}

}  // namespace

bool CBulletRunnerBase::NewFrame() {
    const int64_t frame = FrameNumber();
    // Still the frame that spent the pool, so there is no refill. Without g_Main the frame is -1,
    // and the pool refills on every call.
    if (frame == g_spentFrame && frame >= 0) return false;
    if (!g_waitingDocuments.empty()) {
        std::string names;
        for (const std::string& name : g_waitingDocuments)
            if (g_toldWaitingDocuments.insert(name).second) names += " \"" + ShownPath(name) + "\"";
        g_waitingDocuments.clear();
        if (!names.empty())
            ShowFatalError(
                "BulletML: the documents spent the %ld steps of a frame; these waited for the next:%s",
                kMaxStepsPerFrame, names.c_str());
    }
    frameStepsLeft_ = kMaxStepsPerFrame;
    return true;
}

void CBulletRunnerBase::NoteFrameSpent() {
    g_spentFrame = FrameNumber();
}

bool CBulletRunnerBase::WaitForNextFrame() {
    // Returning true keeps the runner alive; it runs again once a new frame refills the pool.
    if (document_) g_waitingDocuments.insert(document_->Name());
    return true;
}

void CBulletRunnerBase::FireBudgetSpent() {
    throw BulletMLError("more than " + std::to_string(kMaxFiresPerRun) + " bullets fired in one frame");
}

void CBulletRunnerBase::CountRunnerFire(BulletMLState* state) {
    try {
        // If CountFire throws, the state never reaches FireRunner. It is deleted here before the
        // error goes on to Run's catch.
        CountFire();
    } catch (...) {
        delete state;
        throw;
    }
}

double CBulletRunnerBase::getRand() {
    // Draws from the world's generator, so reseeding the world repeats the patterns; returns 0
    // without a world.
    return g_ShootingWorld ? g_ShootingWorld->RandomUnit() : 0.0;
}
