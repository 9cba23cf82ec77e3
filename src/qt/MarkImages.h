// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QPixmap>

// ImageListRougeVertGris: the four status-mark dots, in the order of the marks
// (grey, green, pink, red), each a disc of about 10 pixels centred in a
// transparent 16 x 16 square.
QPixmap MarkImage(int mark);
