// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace {

// Pins the arithmetic that fits a window to a screen and turns its device size into logical
// pixels. The first table gives FitFormToScreen one geometry at several densities and screen
// sizes; the second covers LogicalPixels, mostly with sizes the first one produces.
TEST(ScreenPlacementTest, ScalesCutsAndCentres) {
    const TFormGeometry main{863, 497, 16, 39, 100, 50};
    // Only the client size scales: at 120 dpi 863 becomes 1078.75, cut to 1078, and the unscaled
    // 16 gives 1094 outside. With the offset of 100 that ends at 1194, past a screen of 1150,
    // hence Centre.
    const struct {
        const char* name;
        int dpi, screenWidth, screenHeight;
        TFormPlacement expected;
    } cases[] = {
        {"96 dpi changes nothing", 96, 800, 400, {863, 497, 879, 536, false}},
        {"120 dpi", 120, 1920, 1080, {1078, 621, 1094, 660, false}},
        {"144 dpi truncates", 144, 1920, 1080, {1294, 745, 1310, 784, false}},
        {"overflows to the right", 120, 1150, 1080, {1078, 621, 1094, 660, true}},
        {"cut to a small screen", 144, 1024, 768, {1008, 729, 1024, 768, true}},
    };
    for (const auto& c : cases) {
        const TFormPlacement got = FitFormToScreen(main, c.dpi, c.screenWidth, c.screenHeight);
        EXPECT_EQ(got.ClientWidth, c.expected.ClientWidth) << c.name;
        EXPECT_EQ(got.ClientHeight, c.expected.ClientHeight) << c.name;
        EXPECT_EQ(got.OuterWidth, c.expected.OuterWidth) << c.name;
        EXPECT_EQ(got.OuterHeight, c.expected.OuterHeight) << c.name;
        EXPECT_EQ(got.Centre, c.expected.Centre) << c.name;
    }
}

// Under Qt's scaling by 1.25, a logical 862 is 1077.5 device pixels, which Qt
// rounds to 1078: the truncated 120-dpi product.
TEST(ScreenPlacementTest, LogicalSizeForTheDeviceSize) {
    // Each logical size is the largest whose rounded device size stays within the given one: at
    // 1.5, 863 would need 1295, so 1294 gives 862.
    const struct {
        int device;
        double ratio;
        int logical;
    } cases[] = {{863, 1.0, 863},  {1078, 1.25, 862}, {621, 1.25, 497},
                 {1294, 1.5, 862}, {745, 1.5, 496},   {0, 1.25, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(LogicalPixels(c.device, c.ratio), c.logical) << c.device << " at " << c.ratio;
    }
}

} // namespace
