// The sample data of the bonus menu's galleries: the screens' own files, two gallery entries with
// pictures and thumbnails of their own colours, and a scene the scene gallery replays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vgshooting {

// The entries' pictures and the cells' thumbnails: name and PNG bytes. Drawn: small paintings
// (sky, sun and hills, the entry's title) over their colour, each thumbnail the picture it opens
// made small; plain: boxes of the colours.
std::vector<std::pair<std::string, std::vector<uint8_t>>> GalleryPictures(bool drawn = false);
// Lua added to the sample script: fills the gallery and scene tables once and defines the scene
// and the bonus menu's tutorial and gohan sequences.
std::string GallerySampleScript();

// The sample pictures' colours (opaque; the sky of the drawn ones, whose middle keeps it), so
// frames can be checked.
constexpr uint32_t kGalleryPictureColour = 0xFF3080E0u;
constexpr int kGalleryPictureWidth = 320, kGalleryPictureHeight = 180;

}  // namespace vgshooting
