// Labelled pictures of where the system layout's elements land, one per screen, drawn from a
// game's layout and its own pictures: the guide's layout reference shows the example game's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace layoutmap {

struct Picture {
    std::string name;  // the file name, e.g. "layout-message.png"
    std::vector<uint8_t> png;
};

// The pictures for the layout `layout` (UTF-8 XML) of the game whose data folder is `dataFolder`
// (the pictures the layout names are read from there; one that is missing is drawn as a frame).
// `shownAs` is the layout's name printed under each picture. Empty when the layout is no XML.
std::vector<Picture> DrawLayoutPictures(const std::string& dataFolder, const std::string& layout,
                                        const std::string& shownAs);

}  // namespace layoutmap
