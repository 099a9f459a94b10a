// The sample data of the bonus menu's galleries: the screens' own files, two gallery entries with
// pictures and thumbnails of their own colours, and a scene the scene gallery replays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vgshooting {

// The entries' pictures and the cells' thumbnails: name and PNG bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> GalleryPictures();
// Lua added to the sample script: fills the gallery and scene tables once and defines the scene
// and the bonus menu's tutorial and gohan sequences.
std::string GallerySampleScript();

// The sample pictures' colours (opaque), so frames can be checked.
constexpr uint32_t kGalleryPictureColour = 0xFF3080E0u;
constexpr int kGalleryPictureWidth = 320, kGalleryPictureHeight = 180;

}  // namespace vgshooting
