// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

// Today's date by this computer's clock and time zone, as year * 10000 +
// month * 100 + day (20260901 for 1 September 2026).
int LocalDateToday();
