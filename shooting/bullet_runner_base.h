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

#include <cmath>
#include <exception>
#include <memory>

#include "shooting/bulletml_document.h"
#include "shooting/deferred_release.h"

class CBulletDocument;

// The library's runner is the first base: its calls into the runner need no adjustment of `this`.
// A runner answers the library through the virtual owner's side below; a final runner class that
// derives from CBulletRunnerOf<itself> is answered through its own side directly (one virtual call
// from the library instead of two, and the side's answers inlined).
class CBulletRunnerBase : public BulletMLRunner, public CDeferredRelease {
public:
    // Values evaluated and bullets fired in one run, and bullets alone.
    static constexpr int kMaxStepsPerRun = 20000;
    static constexpr int kMaxFiresPerRun = 2000;
    // Steps all the runners of one frame may take together: once they are spent, the runners still
    // to run that frame wait for the next one, and the one that spent them ends with a report.
    static constexpr long kMaxStepsPerFrame = 1'000'000;

    // One step of the document. False once the runner failed (a library error or an exhausted
    // budget ends it) or was released during this step (it is then freed and must not be
    // touched).
    bool Run() {
        if (Running() || failed_) [[unlikely]]
            return !failed_;
        if (frameStepsLeft_ <= 0 && !NewFrame()) [[unlikely]]
            return WaitForNextFrame();
        BeginStep();
        steps_ = 0;
        stepLimit_ = frameStepsLeft_ < kMaxStepsPerRun ? static_cast<int>(frameStepsLeft_) : kMaxStepsPerRun;
        fires_ = 0;
        rankKnown_ = false;
        try {
            run();
        } catch (const std::exception& e) {
            Fail(e.what());
        }
        frameStepsLeft_ -= steps_;
        if (frameStepsLeft_ <= 0) [[unlikely]]
            NoteFrameSpent();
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
    // Fetching ahead for a runner other code runs soon, in two steps some work apart, each reading
    // only what the step before asked for: first the library's state (returned, for the second
    // step), then the changes under way it names (objects of their own across the heap), which a
    // run reads first.
    const void* PrefetchState() const;
    static void PrefetchChanges(const void* state);
    // The library's state the first step of a run reads (null without one).
    const void* LibraryState() const { return impl_.empty() ? nullptr : impl_.front(); }
    double getDefaultSpeed() override { return 128.0; }
    double getRand() override;
    void doVanish() override { vanishRequested_ = true; }
    // The library asks for the rank before it evaluates any value: each call counts. The owner is
    // asked once a run (the rank holds for the frame).
    double getRank() override {
        return CountedRank([this] { return Rank(); });
    }
    double getBulletDirection() override { return Degrees(BulletDirection()); }
    double getAimDirection() override { return Degrees(AimDirection()); }
    double getBulletSpeed() override { return BoundedSpeed(BulletSpeed()); }
    double getBulletSpeedX() override { return BoundedSpeed(BulletSpeedX()); }
    double getBulletSpeedY() override { return BoundedSpeed(BulletSpeedY()); }
    void createSimpleBullet(double direction, double speed) override {
        CountFire();
        FireBullet(Degrees(direction), BoundedSpeed(speed));
    }
    void createBullet(BulletMLState* state, double direction, double speed) override {
        CountRunnerFire(state);
        FireRunner(state, Degrees(direction), BoundedSpeed(speed));
    }
    void doChangeDirection(double direction) override {
        if (std::isfinite(direction)) ChangeDirection(Degrees(direction));
    }
    void doChangeSpeed(double speed) override {
        if (std::isfinite(speed)) ChangeSpeed(BoundedSpeed(speed));
    }

    // A direction within [0, 360); an infinite or undefined one is 0. Within one turn either way
    // the value itself (or plus one turn), as fmod would give.
    static double Degrees(double direction) {
        if (direction >= 0 && direction < 360.0) [[likely]]
            return direction;
        return DegreesOutsideOneTurn(direction);
    }
    // A speed within +-1e4 pixels a frame; an undefined one is 0.
    static double BoundedSpeed(double speed) {
        constexpr double kMax = bulletbounds::kMaxSpeed;
        if (speed >= -kMax && speed <= kMax) [[likely]]
            return speed;
        return speed != speed ? 0 : speed < 0 ? -kMax : kMax;
    }

protected:
    CBulletDocument* Document() const { return document_; }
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

    void CountStep() {
        if (++steps_ > stepLimit_) [[unlikely]]
            StepBudgetSpent(steps_ > kMaxStepsPerRun);
    }
    void CountFire() {
        CountStep();
        if (++fires_ > kMaxFiresPerRun) [[unlikely]]
            FireBudgetSpent();
    }
    // CountFire for a bullet with actions: the state is deleted when the budget is spent.
    void CountRunnerFire(BulletMLState* state);
    // The rank for the library: each call counts as a step; `rank` is asked once a run.
    template <typename AskRank>
    double CountedRank(const AskRank& rank) {
        CountStep();
        if (!rankKnown_) [[unlikely]] {
            const double r = rank();
            rank_ = std::isfinite(r) ? r : 0;
            rankKnown_ = true;
        }
        return rank_;
    }

private:
    CBulletRunnerBase(BulletMLState* state, CBulletDocument* document);
    static double DegreesOutsideOneTurn(double direction);
    [[noreturn]] static void FireBudgetSpent();
    [[noreturn]] static void StepBudgetSpent(bool run);
    // A frame began since the frame's steps were spent: they are whole again (true), and the
    // documents whose runners waited are reported.
    [[gnu::cold]] static bool NewFrame();
    // Notes the frame in which the frame's steps ran out.
    [[gnu::cold]] static void NoteFrameSpent();
    // The frame's steps are spent: the runner waits (its document is noted for the report).
    [[gnu::cold]] bool WaitForNextFrame();

    static inline long frameStepsLeft_ = kMaxStepsPerFrame;  // shared by every runner
    // Ends the runner for a library error and tells it once for the document.
    [[gnu::cold]] void Fail(const char* error);

    CBulletDocument* document_;
    bool failed_ = false;
    bool vanishRequested_ = false;
    bool rankKnown_ = false;  // rank_ was asked of the owner during this run
    int steps_ = 0;
    int stepLimit_ = kMaxStepsPerRun;  // this run's steps: the run's budget or what the frame has left
    int fires_ = 0;
    double rank_ = 0;
};

// The library's calls answered through `Side`, a final class deriving from this one: its owner's
// side is called directly, with the same bounds and counts as the base's.
template <typename Side>
class CBulletRunnerOf : public CBulletRunnerBase {
public:
    double getRank() final {
        return CountedRank([this] { return side().Side::Rank(); });
    }
    double getBulletDirection() final { return Degrees(side().Side::BulletDirection()); }
    double getAimDirection() final { return Degrees(side().Side::AimDirection()); }
    double getBulletSpeed() final { return BoundedSpeed(side().Side::BulletSpeed()); }
    double getBulletSpeedX() final { return BoundedSpeed(side().Side::BulletSpeedX()); }
    double getBulletSpeedY() final { return BoundedSpeed(side().Side::BulletSpeedY()); }
    void createSimpleBullet(double direction, double speed) final {
        CountFire();
        side().Side::FireBullet(Degrees(direction), BoundedSpeed(speed));
    }
    void createBullet(BulletMLState* state, double direction, double speed) final {
        CountRunnerFire(state);
        side().Side::FireRunner(state, Degrees(direction), BoundedSpeed(speed));
    }
    void doChangeDirection(double direction) final {
        // A direction within one turn is finite and kept as it is.
        if (direction >= 0 && direction < 360.0) [[likely]]
            side().Side::ChangeDirection(direction);
        else if (std::isfinite(direction))
            side().Side::ChangeDirection(Degrees(direction));
    }
    void doChangeSpeed(double speed) final {
        if (std::isfinite(speed)) side().Side::ChangeSpeed(BoundedSpeed(speed));
    }

protected:
    using CBulletRunnerBase::CBulletRunnerBase;

private:
    Side& side() { return static_cast<Side&>(*this); }
};

// How an owner holds its runner: the owner's destructor releases it (CDeferredRelease::Release).
template <typename T>
using BulletRunnerPtr = std::unique_ptr<T, DeferredReleaseDeleter>;
