// vglayoutmap DATA_FOLDER OUT_FOLDER: writes the labelled pictures of where the system layout's
// elements land (DATA_FOLDER/system.xml), one PNG per screen, into OUT_FOLDER. The guide's
// pictures are the example game's: vglayoutmap docs/example/steps/6-extras/data docs
#include <cstdio>
#include <string>

#include "tools/democommon/demo_files.h"
#include "tools/layoutmap/layout_map.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vglayoutmap <data folder> <out folder>\n");
        return 2;
    }
    const std::string data = argv[1], out = argv[2];
    std::string layout;
    if (FILE* f = std::fopen((data + "/system.xml").c_str(), "rb")) {
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) layout.append(block, n);
        std::fclose(f);
    }
    const auto pictures = layoutmap::DrawLayoutPictures(data, layout, "the example game's data/system.xml");
    if (pictures.empty()) {
        std::fprintf(stderr, "vglayoutmap: %s/system.xml is missing or no XML document\n", data.c_str());
        return 1;
    }
    bool ok = true;
    for (const auto& p : pictures) {
        if (!vgdemo::Save(out + "/" + p.name, p.png)) {
            std::fprintf(stderr, "vglayoutmap: cannot write %s/%s\n", out.c_str(), p.name.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
