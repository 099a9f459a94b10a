// What the demo's data writers share: pictures drawn pixel by pixel into PNG bytes, and files
// written whole into a data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vgdemo {

// Writes `bytes` to `path`, making its folders first; false when any of it cannot be written.
bool Save(const std::string& path, std::string_view bytes);
bool Save(const std::string& path, const std::vector<uint8_t>& bytes);

// `dir` + `name` ('\\'-separated) with each folder named as the disk already names it, ignoring
// case; folders not on the disk and the file name keep the case given.
std::string OnDisk(const std::string& dir, const std::string& name);

// A w x h PNG whose pixel (x, y) is colour(x, y), 0xAARRGGBB.
std::vector<uint8_t> Picture(int w, int h, const std::function<uint32_t(int, int)>& colour);

// A w x h PNG: `fill` inside a rim of `rim` pixels in `edge`.
std::vector<uint8_t> Box(int w, int h, int rim, uint32_t fill, uint32_t edge);

}  // namespace vgdemo
