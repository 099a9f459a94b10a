// The base of every BulletML runner of the shooting game. It answers what all of them share: the
// default speed of 128 pixels a frame, random values from the world's generator (the library's
// own draws from the C library's unseeded rand()), a vanish command that only marks the runner
// (the library touches the runner again right after doVanish returns; the owner acts on the mark
// after Run), library errors that end the runner instead of escaping, and a release that waits
// for a running Run to return when the runner's owner is deleted from inside one of its
// callbacks.
#pragma once

#include <bulletml/bulletmlrunner.h>

#include <memory>

#include "shooting/deferred_release.h"

class CBulletDocument;

class CBulletRunnerBase : public CDeferredRelease, public BulletMLRunner {
public:
    // One step of the document. False once the runner failed (a library error ends it) or was
    // released during this step (it is then freed and must not be touched).
    bool Run();
    // Whether a vanish command ran since the last call (cleared by the call).
    bool TakeVanish();
    bool Failed() const { return failed_; }

    double getDefaultSpeed() override { return 128.0; }
    double getRand() override;
    void doVanish() override { vanishRequested_ = true; }

protected:
    explicit CBulletRunnerBase(CBulletDocument* document);
    explicit CBulletRunnerBase(BulletMLState* state);
    ~CBulletRunnerBase() override = default;

private:
    bool failed_ = false;
    bool vanishRequested_ = false;
};

// How an owner holds its runner: the owner's destructor releases it (CDeferredRelease::Release).
template <typename T>
using BulletRunnerPtr = std::unique_ptr<T, DeferredReleaseDeleter>;
