// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Prints where to click a control of the reconciliation window: the middle of
// its place, in the designed 863 x 497 client area at 96 dpi, as "X Y". The
// scripts that drive the window with real clicks take their points from here.
#include <cstdio>
#include <string_view>

#include "forms/MainFormLayout.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : PrintMainFormLayout CONTRÔLE\n");
        return 1;
    }
    const std::string_view name = argv[1];
    for (const TControlPlace& place : MainFormPlaces) {
        if (place.Name == name) {
            std::printf("%d %d\n", BandLeft(place.Band) + place.Left + place.Width / 2,
                        BandTop(place.Band) + place.Top + place.Height / 2);
            return 0;
        }
    }
    std::fprintf(stderr, "PrintMainFormLayout : pas de contrôle « %s »\n", argv[1]);
    return 1;
}
