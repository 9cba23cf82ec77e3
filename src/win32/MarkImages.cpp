// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/MarkImages.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Draws the coloured dots for the marks in memory and packs them into an image list. Each dot is
// made twice, as a colour bitmap with smooth edges and as a one-bit mask, and both are added
// together. The table is indexed by the mark, so its order must follow the marks' numbers. A
// single icon is cut from a temporary list built the same way.
constexpr COLORREF MarkColours[] = {RGB(192, 192, 192), RGB(0, 128, 0), RGB(255, 0, 255),
                                    RGB(255, 0, 0)};

// A 32-bit bitmap with premultiplied alpha: a filled disc about 10/16 of
// the square across, centred, its edge smoothed by 4 x 4 samples per pixel.
// A mark outside 0 to 3 gives a transparent square.
HBITMAP DotBitmap(int mark, int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto* pixels = static_cast<std::uint32_t*>(bits);
    std::fill(pixels, pixels + size * size, 0u);
    if (mark < 0 || mark > 3) {
        return bitmap;
    }
    const COLORREF colour = MarkColours[mark];
    const double centre = size / 2.0;
    // For a size of 16, the centre is 8 and the radius 5, a disc 10 pixels across.
    const double radius = size * 5.0 / 16.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples lie at 0.125, 0.375, 0.625 and 0.875 of the pixel.
                    const double dx = x + (sx + 0.5) / 4 - centre;
                    const double dy = y + (sy + 0.5) / 4 - centre;
                    inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
                }
            }
            // 16 samples inside give 255, 8 give 127, none gives 0.
            const std::uint32_t alpha = static_cast<std::uint32_t>(inside * 255 / 16);
            // Premultiplied: a channel of 192 at alpha 127 is stored as 95.
            const auto channel = [alpha](std::uint32_t value) { return value * alpha / 255; };
            // Red goes in the higher byte here, the reverse of a COLORREF, so the channels are
            // placed one by one.
            pixels[y * size + x] = alpha << 24 | channel(GetRValue(colour)) << 16 |
                                   channel(GetGValue(colour)) << 8 | channel(GetBValue(colour));
        }
    }
    return bitmap;
}

// The transparent pixels of a dot, for the systems that draw the images
// without their alpha: all that is not half covered by the disc.
HBITMAP DotMask(int mark, int size) {
    // CreateBitmap wants rows padded to 16 bits: 2 bytes for 16 pixels, 4 for 20. A set bit is
    // transparent, so the mask starts fully transparent.
    std::vector<unsigned char> bits(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0xFF);
    const int stride = (size + 15) / 16 * 2;
    if (mark >= 0 && mark <= 3) {
        const double centre = size / 2.0;
        const double radius = size * 5.0 / 16.0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double dx = x + 0.5 - centre;
                const double dy = y + 0.5 - centre;
                if (dx * dx + dy * dy <= radius * radius) {
                    // The leftmost pixel is the highest bit: x = 10 clears 0x20 in the row's
                    // second byte.
                    bits[static_cast<std::size_t>(y * stride + x / 8)] &=
                        static_cast<unsigned char>(~(0x80 >> (x % 8)));
                }
            }
        }
    }
    return CreateBitmap(size, size, 1, 1, bits.data());
}

} // namespace

HIMAGELIST CreateMarkImages(int size, bool blankFirst) {
    HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 5, 0);
    // Mark -1 draws the blank image. With it, mark 2 is at index 3; without it, at index 2.
    for (int mark = blankFirst ? -1 : 0; mark <= 3; ++mark) {
        HBITMAP dot = DotBitmap(mark, size);
        HBITMAP mask = DotMask(mark, size);
        ImageList_Add(images, dot, mask);
        // The list keeps its own copies, so both bitmaps are released at each turn.
        DeleteObject(dot);
        DeleteObject(mask);
    }
    return images;
}

HICON CreateMarkIcon(int mark, int size) {
    HIMAGELIST images = CreateMarkImages(size, false);
    // No blank image here, so the mark is the index. The icon is independent of the list and
    // outlives it.
    HICON icon = ImageList_GetIcon(images, mark, ILD_TRANSPARENT);
    ImageList_Destroy(images);
    return icon;
}
