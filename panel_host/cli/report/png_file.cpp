// PNG chunks, their CRCs, and the zlib stream of stored deflate blocks.
// Holds no state.
#include "png_file.h"

#include <stdio.h>  // fwrite

#include "../whole_files.h"  // OpenFile

namespace panelhost {

namespace {

const size_t StoredBlockBytes = 65535;  // the most a stored deflate block holds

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

std::string Be32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

std::string Chunk(const char* type, const std::string& data) {
    std::string typed = std::string(type, 4) + data;
    return Be32(static_cast<uint32_t>(data.size())) + typed + Be32(Crc(typed));
}

// The rows, each behind its filter byte (0: none), as a zlib stream.
std::string Compressed(const PaletteImage& image) {
    std::string raw;
    raw.reserve(static_cast<size_t>(image.height) * (image.width + 1));
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&image.pixels[static_cast<size_t>(y) * image.width]), image.width);
    }
    std::string out = "\x78\x01";  // deflate, 32K window, no dictionary
    for (size_t at = 0; at < raw.size() || at == 0; at += StoredBlockBytes) {
        size_t length = raw.size() - at < StoredBlockBytes ? raw.size() - at : StoredBlockBytes;
        bool last = at + length >= raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        if (last) break;
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the raw bytes
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return out + Be32((b << 16) | a);
}

}  // namespace

bool WritePng(const std::string& path, const PaletteImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        return false;
    }
    std::string header = Be32(image.width) + Be32(image.height) + std::string("\x08\x03\x00\x00\x00", 5);
    std::string palette(reinterpret_cast<const char*>(image.palette), sizeof(image.palette));
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("PLTE", palette) +
                      Chunk("IDAT", Compressed(image)) + Chunk("IEND", "");
    FILE* file = OpenFile(path, "wb");
    if (file == nullptr) return false;
    bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
    return fclose(file) == 0 && written;
}

}  // namespace panelhost
