// A headless game with a shooting world built for tests and the generated sample data, for the
// front-end screens: keys pressed for whole frames, the title's destinations replaced by
// recorders, and the stage seams and destinations restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/cmain.h"
#include "core/base/folders.h"
#include "core/codec/container.h"
#include "core/save/global_flag.h"
#include "frontend/title/title.h"
#include "platform/input/input.h"
#include "platform/plat_test.h"
#include "shooting/stage_seams.h"
#include "tests/script_api/script_world.h"
#include "tests/support/task_scan.h"

namespace frontendtest {

// The destinations a test saw opened, in order.
inline std::vector<std::string> g_opened;

class FrontEnd : public scriptworld::ScriptWorld {
protected:
    FrontEnd() {
        savedSeams_ = g_StageSeams;
        savedDestinations_ = tolvimar::g_TitleDestinations;
        g_opened.clear();
        plat::test::ClearMessageBoxes();
    }
    ~FrontEnd() override {
        for (int k :
             {plat::key::Up, plat::key::Down, plat::key::Left, plat::key::Right, plat::key::Z, plat::key::X})
            plat::test::SetKey(k, false);
        g_StageSeams = savedSeams_;
        tolvimar::g_TitleDestinations = savedDestinations_;
    }
    // Every destination records its name instead of opening its screen.
    static void RecordDestinations() {
        auto& d = tolvimar::g_TitleDestinations;
        d.saveSlots = [] { g_opened.push_back("slots"); };
        d.stageSelect = [] { g_opened.push_back("stage select"); };
        d.ranking = [] { g_opened.push_back("ranking"); };
        d.medalHolder = [] { g_opened.push_back("medals"); };
        d.option = [] { g_opened.push_back("option"); };
        d.tutorial = [] { g_opened.push_back("tutorial"); };
        d.pictureGallery = [] { g_opened.push_back("pictures"); };
        d.sceneGallery = [] { g_opened.push_back("scenes"); };
        d.gohan = [] { g_opened.push_back("gohan"); };
    }
    void Tap(int key) {
        plat::test::SetKey(key, true);
        h.RunFrames(1);
        plat::test::SetKey(key, false);
        h.RunFrames(1);
    }
    template <typename T>
    static int Count() {
        return vgtest::CountTasks<T>();
    }
    template <typename T>
    static T* First() {
        return vgtest::FirstTask<T>();
    }
    // The system save record as the file on disk holds it.
    static std::vector<uint8_t> SavedRecord() {
        ContainerRead r = LoadContainerFile(g_UserFolder + "savedata\\global.vgz", globalflag::kBlockSize);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.record;
    }
    static int SavedMedal(int n) {
        const std::vector<uint8_t> record = SavedRecord();
        return record.empty() ? -1 : record[globalflag::kMedals + size_t(n)];
    }

    StageSeams savedSeams_;
    tolvimar::TitleDestinations savedDestinations_;
};

}  // namespace frontendtest
