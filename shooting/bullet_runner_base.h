// The base of every BulletML runner of the shooting game. It answers what all of them share: the
// default speed of 128 pixels a frame, random values from the world's generator (the library's
// own draws from the C library's unseeded rand()), a vanish command that only marks the runner
// (the library touches the runner again right after doVanish returns; the owner acts on the mark
// after Run), library errors that end the runner instead of escaping, and a release that waits
// for a running Run to return when the runner's owner is deleted from inside one of its
// callbacks.
//
// It also bounds what a document can make one frame cost: every value the library evaluates and
// every bullet it fires counts against a budget for the run; past it the runner ends with a
// report naming the document. Every number between the library and the game is kept finite
// (directions within one turn), so no value from the owner sends the library's direction loops on
// without end and no value from the library reaches the game as infinity or NaN.
#pragma once

#include <bulletml/bulletmlrunner.h>

#include <exception>
#include <memory>

#include "shooting/deferred_release.h"

class CBulletDocument;

// The library's runner is the first base: its calls into the runner need no adjustment of `this`.
class CBulletRunnerBase : public BulletMLRunner, public CDeferredRelease {
public:
    // Values evaluated and bullets fired in one run, and bullets alone.
    static constexpr int kMaxStepsPerRun = 20000;
    static constexpr int kMaxFiresPerRun = 2000;

    // One step of the document. False once the runner failed (a library error or an exhausted
    // budget ends it) or was released during this step (it is then freed and must not be
    // touched).
    bool Run() {
        if (Running() || failed_) [[unlikely]]
            return !failed_;
        BeginStep();
        steps_ = 0;
        fires_ = 0;
        rankKnown_ = false;
        try {
            run();
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        if (EndStep()) [[unlikely]]
            return false;
        return !failed_;
    }
    // Whether a vanish command ran since the last call (cleared by the call).
    bool TakeVanish() {
        const bool v = vanishRequested_;
        vanishRequested_ = false;
        return v;
    }
    bool Failed() const { return failed_; }
    double getDefaultSpeed() override { return 128.0; }
    double getRand() override;
    void doVanish() override { vanishRequested_ = true; }
    // The library asks for the rank before it evaluates any value: each call counts. The owner is
    // asked once a run (the rank holds for the frame).
    double getRank() final;
    double getBulletDirection() final;
    double getAimDirection() final;
    double getBulletSpeed() final;
    double getBulletSpeedX() final;
    double getBulletSpeedY() final;
    void createSimpleBullet(double direction, double speed) final;
    void createBullet(BulletMLState* state, double direction, double speed) final;
    void doChangeDirection(double direction) final;
    void doChangeSpeed(double speed) final;

protected:
    explicit CBulletRunnerBase(CBulletDocument* document);
    explicit CBulletRunnerBase(BulletMLState* state);
    ~CBulletRunnerBase() override = default;

    // The owner's side, in degrees (0 = +x, 90 = +y) and pixels a frame. What the owner answers
    // reaches the library finite (directions within [0, 360)); directions and speeds handed to
    // the owner are the same.
    virtual double Rank() = 0;
    virtual double BulletDirection() = 0;
    virtual double AimDirection() = 0;
    virtual double BulletSpeed() = 0;
    virtual double BulletSpeedX() { return 0; }
    virtual double BulletSpeedY() { return 0; }
    virtual void FireBullet(double direction, double speed) = 0;
    // A bullet with actions of its own: the taker owns the state.
    virtual void FireRunner(BulletMLState* state, double direction, double speed) = 0;
    virtual void ChangeDirection(double) {}
    virtual void ChangeSpeed(double) {}

private:
    CBulletRunnerBase(BulletMLState* state, CBulletDocument* document);
    void CountStep() {
        if (++steps_ > kMaxStepsPerRun) [[unlikely]]
            StepBudgetSpent();
    }
    void CountFire();
    [[noreturn]] static void StepBudgetSpent();
    // Ends the runner for a library error and tells it once for the document.
    [[gnu::cold]] void Fail(const char* error);

    CBulletDocument* document_;
    bool failed_ = false;
    bool vanishRequested_ = false;
    bool rankKnown_ = false;  // rank_ was asked of the owner during this run
    int steps_ = 0;
    int fires_ = 0;
    double rank_ = 0;
};

// How an owner holds its runner: the owner's destructor releases it (CDeferredRelease::Release).
template <typename T>
using BulletRunnerPtr = std::unique_ptr<T, DeferredReleaseDeleter>;
