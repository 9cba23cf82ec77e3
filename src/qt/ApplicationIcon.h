// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QIcon>
#include <QString>

// The program's icon, the one its desktop entry names, at every size drawn.
QIcon ApplicationIcon();

// The desktop entry's name without ".desktop": the window's taskbar entry
// finds its icon and name through it.
QString DesktopFileName();
