// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/FormPlacement.h"

// Scales the client area from 96 pixels per inch, adds the frame at its own size, then cuts width
// and height separately to the screen. At 96 it returns early, so a form too large for the screen
// is neither cut nor centred.
TFormPlacement FitFormToScreen(const TFormGeometry& form, int pixelsPerInch, int screenWidth,
                               int screenHeight) {
    TFormPlacement placement{form.ClientWidth, form.ClientHeight,
                             form.ClientWidth + form.FrameWidth,
                             form.ClientHeight + form.FrameHeight, false};
    if (pixelsPerInch == 96) {
        return placement;
    }
    // Multiplying before dividing keeps precision: 401 at 120 per inch gives 48120 / 96 = 501, the
    // fraction dropped.
    placement.ClientWidth = form.ClientWidth * pixelsPerInch / 96;
    placement.ClientHeight = form.ClientHeight * pixelsPerInch / 96;
    placement.OuterWidth = placement.ClientWidth + form.FrameWidth;
    placement.OuterHeight = placement.ClientHeight + form.FrameHeight;
    if (placement.OuterWidth > screenWidth) {
        placement.OuterWidth = screenWidth;
        placement.ClientWidth = screenWidth - form.FrameWidth;
    }
    if (placement.OuterHeight > screenHeight) {
        placement.OuterHeight = screenHeight;
        placement.ClientHeight = screenHeight - form.FrameHeight;
    }
    // Uses the sizes after cutting: a form cut to the full width is centred if Left is above 0.
    placement.Centre = form.Left + placement.OuterWidth > screenWidth ||
                       form.Top + placement.OuterHeight > screenHeight;
    return placement;
}
