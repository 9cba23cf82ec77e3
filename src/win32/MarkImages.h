// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <commctrl.h>

// ImageListRougeVertGris: the four marks as dots in squares of `size` pixels
// (16 at 96 dpi), grey, green, pink, red. With `blankFirst` an empty image
// comes first, as a list view's state images start at 1.
HIMAGELIST CreateMarkImages(int size, bool blankFirst);
// One mark's dot as an icon (the "Travail à faire" counters); the caller
// destroys it.
HICON CreateMarkIcon(int mark, int size);
