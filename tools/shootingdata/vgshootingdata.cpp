// Writes the shooting game's sample data into a data folder: its system files under "System",
// and into any folder the data already has under another case, so none is made twice.
//
//   vgshootingdata <folder>
#include <cstdio>
#include <string>

#include "tools/democommon/demo_files.h"
#include "tools/shootingdata/shooting_data_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vgshootingdata <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const bool ok = vgshooting::WriteSampleData([&dir](const std::string& name, const std::vector<uint8_t>& bytes) {
        return vgdemo::Save(vgdemo::OnDisk(dir, name), bytes);
    });
    if (!ok) std::fprintf(stderr, "vgshootingdata: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
