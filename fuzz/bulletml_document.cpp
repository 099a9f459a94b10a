// BulletML documents through our parser: any bytes are refused with a reason or parse into a
// document, which a runner then steps through a few hundred frames (library errors end it).
#include <cstddef>
#include <cstdint>
#include <string>

#include "shooting/bullet_runner_base.h"
#include "shooting/bulletml_document.h"
#include "tests/support/headless.h"

namespace {

class FuzzRunner : public CBulletRunnerBase {
public:
    explicit FuzzRunner(CBulletDocument* d) : CBulletRunnerBase(d) {}
    double BulletDirection() override { return 0; }
    double AimDirection() override { return 45; }
    double BulletSpeed() override { return 1; }
    double Rank() override { return 0.5; }
    void FireBullet(double, double) override { ++shots; }
    void FireRunner(BulletMLState* state, double, double) override {
        delete state;
        ++shots;
    }
    int getTurn() override { return turn; }
    int turn = 0;
    long shots = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (vgtest::InitHeadlessPlatform(), true);  // boxes are recorded
    (void)started;
    plat::test::ClearMessageBoxes();
    std::string error;
    auto document = CBulletDocument::Parse(reinterpret_cast<const char*>(data), size, "fuzz.xml", &error);
    if (!document) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    BulletRunnerPtr<FuzzRunner> runner(new FuzzRunner(document.get()));
    for (runner->turn = 0; runner->turn < 300 && runner->shots < 100000; ++runner->turn)
        if (!runner->Run()) break;
    return 0;
}
