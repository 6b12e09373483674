// PNG chunks and their CRCs around the rows deflated by stb_image_write
// (stb_image_write.cpp). Holds no state.
#include "png_file.h"

#include <stdio.h>   // fwrite
#include <stdlib.h>  // free

#include "../whole_files.h"  // OpenFile

// stb's zlib stream: its implementation exports it, though its header
// declares only the writers of whole images, none of which has a palette.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int length, int* outLength, int quality);

namespace panelhost {

namespace {

// How many earlier places of each 3-byte string stb's deflate keeps to match
// against (5 is the least it takes): on a 10-minute run's spectrogram, much
// of it noise, 32 makes the file 0.7 % smaller and takes 1.7 times as long.
const int DeflateQuality = 5;

// The CRC-32 that PNG asks for, one table lookup per byte. The table is filled on the first call
// and kept for later ones. The register starts as all ones and is inverted at the end, so empty
// input gives 0.
uint32_t Crc(const std::string& bytes) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Most significant byte first, the order PNG and the zlib checksum use: 258 becomes 00 00 01 02.
std::string Be32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

// The length counts the data alone, while the CRC covers the type as well. Exactly four characters
// are read from `type`.
std::string Chunk(const char* type, const std::string& data) {
    std::string typed = std::string(type, 4) + data;
    return Be32(static_cast<uint32_t>(data.size())) + typed + Be32(Crc(typed));
}

// The rows, each behind its filter byte, as a zlib stream; empty when stb's
// memory runs out. Every row is filtered "up" (each index less the one
// above it, 0 above the first row): the palette runs from dark to bright, so
// the neighbouring bands of a spectrum differ little, and the file is some
// 5 % smaller than unfiltered.
std::string Compressed(const PaletteImage& image) {
    const size_t width = static_cast<size_t>(image.width);
    std::string raw;
    raw.reserve(static_cast<size_t>(image.height) * (width + 1));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = &image.pixels[static_cast<size_t>(y) * width];
        const uint8_t* above = y > 0 ? row - width : nullptr;
        raw += '\x02';
        for (size_t x = 0; x < width; ++x) raw += static_cast<char>(above ? row[x] - above[x] : row[x]);
    }
    int length = 0;
    unsigned char* stream = stbi_zlib_compress(reinterpret_cast<unsigned char*>(&raw[0]), static_cast<int>(raw.size()),
                                               &length, DeflateQuality);
    if (stream == nullptr) return std::string();
    std::string out(reinterpret_cast<const char*>(stream), static_cast<size_t>(length));
    free(stream);
    return out;
}

}  // namespace

bool WritePng(const std::string& path, const PaletteImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        return false;
    }
    std::string stream = Compressed(image);
    if (stream.empty()) return false;
    std::string header = Be32(image.width) + Be32(image.height) + std::string("\x08\x03\x00\x00\x00", 5);
    std::string palette(reinterpret_cast<const char*>(image.palette), sizeof(image.palette));
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("PLTE", palette) +
                      Chunk("IDAT", stream) + Chunk("IEND", "");
    FILE* file = OpenFile(path, "wb");
    if (file == nullptr) return false;
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    return fclose(file) == 0 && written;
}

}  // namespace panelhost
