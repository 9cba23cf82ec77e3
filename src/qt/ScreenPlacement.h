// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include "forms/FormPlacement.h"

// Qt scales a window by its screen's device pixel ratio and rounds: the
// logical size whose device size comes nearest `devicePixels` without
// exceeding it, so that a form scaled to 120 dpi by a ratio of 1.25 is the
// truncated product in device pixels, as on Windows.
int LogicalPixels(int devicePixels, double ratio);

class QWidget;

// Places `form` as FitFormToScreen says on the primary screen, in device
// pixels whatever ratio Qt scales the window by; `centreFirstShow` also
// centres a form not shown yet. Nothing when there is no screen.
void FitWidgetToScreen(QWidget& form, bool centreFirstShow);
