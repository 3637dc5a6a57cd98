// Draws the logo and the icon pixel by pixel and writes them as BMP, ICO and PNG.
// Usage: make_pictures OUTPUT_FOLDER
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP, ICO and deflate block lengths need it: 0x1234 becomes 34 12. Higher bits
// of the value are dropped.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// PNG lengths, sizes and checksums, and the checksum that ends a zlib stream, are stored high byte
// first.
void put32BigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// If the file cannot be opened, the stream is already in its failed state, the write does nothing
// and the result is false.
bool write(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// ---- The logo: 308 x 46, white ground, black slanted capitals, a red and a blue stripe.

struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0}, blue{0, 0, 255};

constexpr int logoWidth = 308, logoHeight = 46;

// Heavy capitals on a 6 x 7 grid.
constexpr std::array<std::array<const char*, 7>, 9> wordmark = {{
    {"111110", "110011", "110011", "110011", "110011", "110011", "111110"}, // D
    {"011110", "110011", "110011", "110011", "110011", "110011", "011110"}, // O
    {"111110", "110011", "110011", "111110", "111100", "110110", "110011"}, // R
    {"110011", "110011", "110011", "110011", "011110", "011110", "001100"}, // V
    {"001100", "011110", "110011", "110011", "111111", "110011", "110011"}, // A
    {"110011", "111011", "111111", "111111", "110111", "110011", "110011"}, // N
    {"111111", "111111", "001100", "001100", "001100", "001100", "001100"}, // T
    {"111111", "001100", "001100", "001100", "001100", "001100", "111111"}, // I
    {"110011", "110110", "111100", "111000", "111100", "110110", "110011"}, // K
}};

constexpr int letterTop = 7, letterBottom = 43, letterLeft = 33;
constexpr int letterWidth = 18, letterPitch = 25, slant = 15;

Rgb logoPixel(int x, int y) {
    Rgb colour = white;
    // From x = 272 every second pixel of the red stripe is left out, and from x = 290 two of every
    // three. The blue stripe thins out the same way towards its left end.
    if (y >= 2 && y <= 6 && x >= 46) {
        // The stripe runs out into dots towards the right edge.
        const bool dotted =
            (x >= 290 && (x + y) % 3 != 0) || (x >= 272 && x < 290 && (x + y) % 2 != 0);
        if (!dotted)
            colour = red;
    }
    if (y >= 39 && y <= 43 && x >= 3 && x <= 167) {
        const bool dotted =
            (x <= 20 && (x + y) % 3 != 0) || (x > 20 && x <= 38 && (x + y) % 2 != 0);
        if (!dotted)
            colour = blue;
    }
    // Letters are tested last, so black wins where they cross the blue stripe in rows 39 to 43.
    if (y >= letterTop && y <= letterBottom) {
        const int rows = letterBottom - letterTop + 1;
        // Leans the letters to the right: with 37 rows the shift falls from 15 pixels at y = 7 to
        // 0 at y = 43, and adding half of the divisor rounds it to the nearest pixel.
        const int shift = ((letterBottom - y) * slant + rows / 2) / (rows - 1);
        // Undoes the slant, so that the rest works on upright letters. For x = 70, y = 25 the
        // shift is 8 and the column 29: letter 1, 4 pixels in, which is grid column 1; the grid
        // row is 3, and the pixel is black.
        const int column = x - letterLeft - shift;
        if (column >= 0 && column % letterPitch < letterWidth && column / letterPitch < 9) {
            const auto& glyph = wordmark[static_cast<std::size_t>(column / letterPitch)];
            const int row = (y - letterTop) * 7 / rows;
            if (glyph[static_cast<std::size_t>(row)][column % letterPitch * 6 / letterWidth] == '1')
                colour = black;
        }
    }
    return colour;
}

Bytes logoBmp() {
    // BMP rows must fill a multiple of 4 bytes. 308 * 3 = 924 already does, so no padding is
    // written; a width that is not a multiple of 4 would need some.
    constexpr std::uint32_t stride = logoWidth * 3, imageSize = stride * logoHeight;
    constexpr std::uint32_t pixelsPerMetre = 3780; // 96 dpi
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + imageSize);
    put32(out, 0);
    put32(out, 14 + 40);
    put32(out, 40);
    put32(out, logoWidth);
    put32(out, logoHeight);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // uncompressed
    put32(out, imageSize);
    put32(out, pixelsPerMetre);
    put32(out, pixelsPerMetre);
    put32(out, 0);
    put32(out, 0);
    // A positive height in the header means that the bottom row is stored first, and each pixel is
    // stored blue, green, red.
    for (int y = logoHeight - 1; y >= 0; --y)
        for (int x = 0; x < logoWidth; ++x) {
            const Rgb colour = logoPixel(x, y);
            out.insert(out.end(), {colour.b, colour.g, colour.r});
        }
    return out;
}

// ---- The icon: designed at 32 x 32, a black miniSD card with its cut corner and white
// lettering, and drawn at every size a desktop asks for.

constexpr int designSize = 32;
// The design's own size first: a reader that takes the first picture of the .ico gets it.
constexpr std::array<int, 7> iconSizes = {32, 16, 24, 48, 64, 128, 256};
enum IconPixel { Transparent, Card, Letter };

struct Glyph {
    int left, top;
    std::array<const char*, 7> rows;
};

constexpr std::array<Glyph, 6> lettering = {{
    {8, 8, {"00000", "00000", "11010", "10101", "10101", "10101", "10101"}},   // m
    {14, 8, {"1", "0", "1", "1", "1", "1", "1"}},                              // i
    {16, 8, {"0000", "0000", "1110", "1001", "1001", "1001", "1001"}},         // n
    {21, 8, {"1", "0", "1", "1", "1", "1", "1"}},                              // i
    {9, 19, {"01111", "10000", "10000", "01110", "00001", "00001", "11110"}},  // S
    {16, 19, {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}}, // D
}};

IconPixel designPixel(int x, int y) {
    // The cut corner is made in steps: the card ends at x = 24 above row 9, at 26 in rows 9 and
    // 10, and at 28 below.
    const int right = y < 9 ? 24 : y < 11 ? 26 : 28;
    if (y < 3 || y > 29 || x < 2 || x > right)
        return Transparent;
    for (const Glyph& glyph : lettering) {
        const int row = y - glyph.top, column = x - glyph.left;
        if (row >= 0 && row < 7 && column >= 0) {
            // Glyphs differ in width, so the length of the row's text limits the column; the
            // narrow ones have a single character per row.
            const std::string line = glyph.rows[static_cast<std::size_t>(row)];
            if (column < static_cast<int>(line.size()) &&
                line[static_cast<std::size_t>(column)] == '1')
                return Letter;
        }
    }
    return Card;
}

// Each pixel takes the design's pixel under its centre, so that edges stay sharp at any size.
// Smaller than the design the lettering could not be read, and the card stands alone.
IconPixel iconPixel(int size, int x, int y) {
    // Doubling the coordinates keeps the pixel's centre in whole numbers. At size 64, x = 5 gives
    // 11 * 32 / 128 = 2, the card's left edge; at size 32 each pixel maps to itself.
    const IconPixel pixel =
        designPixel((2 * x + 1) * designSize / (2 * size), (2 * y + 1) * designSize / (2 * size));
    return size < designSize && pixel == Letter ? Card : pixel;
}

// The standard 16-colour palette; the card is index 0, the lettering index 15.
constexpr std::array<Rgb, 16> palette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};
// Index 8 is used by neither card nor lettering, so the PNG can make that entry transparent
// without making holes in the picture.
constexpr std::uint8_t cardIndex = 0, letterIndex = 15, transparentIndex = 8;

// The caller chooses the index for pixels outside the card: the ICO passes black and leaves
// transparency to its mask, the PNG passes its transparent entry.
std::uint8_t iconIndex(int size, int x, int y, std::uint8_t transparent) {
    switch (iconPixel(size, x, y)) {
    case Card:
        return cardIndex;
    case Letter:
        return letterIndex;
    case Transparent:
        break;
    }
    return transparent;
}

// One 16-colour picture of the icon as an .ico stores it: header, palette, colour rows and the
// transparency mask, bottom row first.
Bytes icoImage(int size) {
    const auto side = static_cast<std::uint32_t>(size);
    // Mask rows take one bit per pixel and are padded to 4 bytes: size 48 needs 6 bytes and gets
    // 8. The colour rows need no padding because the sizes are multiples of 8, and a new size must
    // keep to that.
    const std::uint32_t maskStride = (side / 8 + 3) / 4 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, side);
    put32(out, side * 2); // colour rows, then mask rows
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, side * side / 2 + maskStride * side);
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (const Rgb& colour : palette)
        out.insert(out.end(), {colour.b, colour.g, colour.r, 0});
    // Two pixels share a byte, the left one in the high four bits. Pixels outside the card must be
    // black here, since the mask keeps the background and the colour is then combined with it by
    // XOR.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; x += 2)
            out.push_back(static_cast<std::uint8_t>(iconIndex(size, x, y, cardIndex) << 4 |
                                                    iconIndex(size, x + 1, y, cardIndex)));
    for (int y = size - 1; y >= 0; --y)
        for (std::uint32_t byte = 0; byte < maskStride; ++byte) {
            std::uint8_t mask = 0;
            // The leftmost pixel is the highest bit, and a set bit means transparent. Bits beyond
            // the picture's width are padding and stay 0.
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>(byte) * 8 + bit;
                if (x < size && iconPixel(size, x, y) == Transparent)
                    mask |= static_cast<std::uint8_t>(0x80 >> bit);
            }
            out.push_back(mask);
        }
    return out;
}

Bytes iconIco() {
    // The images are built before the directory, because each entry states its image's length and
    // position.
    std::vector<Bytes> images;
    for (const int size : iconSizes)
        images.push_back(icoImage(size));
    Bytes out;
    put16(out, 0);
    put16(out, 1); // icon
    put16(out, static_cast<std::uint32_t>(iconSizes.size()));
    // Counts from the start of the file, past the 6-byte header and seven 16-byte entries: the
    // first image is at 118 and, being 744 bytes long, puts the second at 862.
    auto offset = static_cast<std::uint32_t>(6 + 16 * iconSizes.size());
    for (std::size_t i = 0; i < iconSizes.size(); ++i) {
        // The size field is a single byte, in which 0 stands for 256.
        const auto side = static_cast<std::uint8_t>(iconSizes[i] == 256 ? 0 : iconSizes[i]);
        out.insert(out.end(), {side, side, 16, 0});
        put16(out, 1);
        put16(out, 4);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Works bit by bit without a table. Subtracting the low bit from 0 gives all ones or all zeros, so
// the polynomial is applied only when that bit was set.
std::uint32_t crc32(const Bytes& data, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < data.size(); ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void pngChunk(Bytes& out, const char* type, const Bytes& data) {
    put32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so it starts after the length
    // field.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32BigEndian(out, crc32(out, start));
}

// A palette PNG whose one transparent entry stands for the pixels around the card.
Bytes iconPng(int size) {
    Bytes raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < size; x += 2)
            raw.push_back(static_cast<std::uint8_t>(iconIndex(size, x, y, transparentIndex) << 4 |
                                                    iconIndex(size, x + 1, y, transparentIndex)));
    }
    // zlib stream of one stored block: small enough not to need compressing.
    Bytes zlib = {0x78, 0x01, 0x01};
    // A stored block gives its length and then the complement, in 16 bits, so it holds at most
    // 65,535 bytes. The largest icon needs 256 rows of 129 bytes, or 33,024.
    put16(zlib, static_cast<std::uint32_t>(raw.size()));
    put16(zlib, static_cast<std::uint32_t>(~raw.size() & 0xFFFF));
    zlib.insert(zlib.end(), raw.begin(), raw.end());
    // This is the Adler-32 checksum that ends a zlib stream. It is taken over the raw rows, not
    // over the block header.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32BigEndian(zlib, b << 16 | a);

    Bytes header;
    put32BigEndian(header, static_cast<std::uint32_t>(size));
    put32BigEndian(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {4, 3, 0, 0, 0}); // 4 bits, palette
    Bytes colours, alpha;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours.insert(colours.end(), {palette[i].r, palette[i].g, palette[i].b});
        alpha.push_back(i == transparentIndex ? 0 : 255);
    }
    // The order matters to PNG readers: IHDR first, the palette before its transparency, both
    // before the picture data, and IEND last.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pngChunk(out, "IHDR", header);
    pngChunk(out, "PLTE", colours);
    pngChunk(out, "tRNS", alpha);
    pngChunk(out, "IDAT", zlib);
    pngChunk(out, "IEND", {});
    return out;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder + "/icons");
    bool written =
        write(folder + "/logo.bmp", logoBmp()) && write(folder + "/pelmarok.ico", iconIco());
    // After a failed write, the short-circuiting && skips the drawing and writing of the remaining
    // pictures.
    for (const int size : iconSizes)
        written = written &&
                  write(folder + "/icons/pelmarok-" + std::to_string(size) + ".png", iconPng(size));
    if (!written)
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return written ? 0 : 1;
}
