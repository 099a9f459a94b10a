/*
 * Concatenates the file lists of six front-end screens into one, with the ranking screen's first
 * and the save slots' last.
 */
#include "tools/shootingdata/frontend_files.h"

#include "frontend/galleries/galleries.h"
#include "frontend/medals/medals.h"
#include "frontend/option/option_screen.h"
#include "frontend/ranking/ranking_screen.h"
#include "frontend/slots/save_slot.h"
#include "frontend/title/title.h"

namespace vgshooting {

std::vector<std::string> FrontEndFiles() {
    std::vector<std::string> files;
    // Each list is appended whole, so a name two screens share appears twice; nothing is sorted or
    // deduplicated.
    for (const auto& list :
         {tolvimar::RankingScreenFiles(), tolvimar::TitleScreenFiles(), tolvimar::MedalFiles(),
          tolvimar::OptionScreenFiles(), tolvimar::GalleryScreenFiles(), tolvimar::SlotScreensFiles()})
        files.insert(files.end(), list.begin(), list.end());
    return files;
}

}  // namespace vgshooting
