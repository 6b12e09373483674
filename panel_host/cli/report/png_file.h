// Writing a PNG file of 8-bit palette pixels: the picture a run leaves of its
// sound, its rows deflated by stb_image_write.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace panelhost {

struct PaletteImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height palette indexes, row by row from the top
    uint8_t palette[256][3] = {};  // red, green, blue
};

bool WritePng(const std::string& path, const PaletteImage& image);

}  // namespace panelhost
