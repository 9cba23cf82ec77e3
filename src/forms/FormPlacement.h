// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

// Where a form goes on a screen whose logical resolution is not 96 pixels per
// inch: its client area scaled, cut to the screen, centred when it overflows.
struct TFormGeometry {
    int ClientWidth;
    int ClientHeight;
    int FrameWidth;  // outer width minus client width
    int FrameHeight; // outer height minus client height
    int Left;
    int Top;
};

struct TFormPlacement {
    int ClientWidth;
    int ClientHeight;
    int OuterWidth;
    int OuterHeight;
    bool Centre; // placed in the centre of the desktop; otherwise the position stays
};

TFormPlacement FitFormToScreen(const TFormGeometry& form, int pixelsPerInch, int screenWidth,
                               int screenHeight);
