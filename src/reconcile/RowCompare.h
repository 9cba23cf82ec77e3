// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include "reconcile/Rows.h"

// The orders of the column headers: negative when `a` goes first, zero when
// the rows are equal, positive when `b` goes first. Names compare by their
// simplified keys, logins by their text with a-z folded to A-Z.

int CompareAccountsByMark(const TAccountRow& a, const TAccountRow& b);
int CompareAccountsByLogin(const TAccountRow& a, const TAccountRow& b);
int CompareAccountsByCurrentSurname(const TAccountRow& a, const TAccountRow& b);
int CompareAccountsByCurrentGivenNames(const TAccountRow& a, const TAccountRow& b);
// Free rows first, by login; then the rows holding a person by new names.
int CompareAccountsByNewSurname(const TAccountRow& a, const TAccountRow& b);
int CompareAccountsByNewGivenNames(const TAccountRow& a, const TAccountRow& b);

int CompareNotFoundBySurname(const TNotFoundRow& a, const TNotFoundRow& b);
int CompareNotFoundByGivenNames(const TNotFoundRow& a, const TNotFoundRow& b);
