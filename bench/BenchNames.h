// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

// Names of French pupils for the benchmarks' generated schools (Windows-1252).

inline constexpr const char* BenchSurnames[] = {
    "MARTIN",     "BERNARD",   "DUBOIS", "THOMAS",  "ROBERT",    "RICHARD",
    "PETIT",      "DURAND",    "LEROY",  "MOREAU",  "SIMON",     "LAURENT",
    "LEF\xC8VRE", "MICHEL",    "GARCIA", "DAVID",   "BERTRAND",  "ROUX",
    "VINCENT",    "FOURNIER",  "MOREL",  "GIRARD",  "ANDR\xC9",  "MERCIER",
    "BLANC",      "GU\xC9RIN", "BOYER",  "GARNIER", "CHEVALIER", "FRAN\xC7OIS"};

// The same convention as the surnames above: each accented letter is one byte written as a hex
// escape. "L\xE9" and "a" are two literals because a hex escape takes in every hex digit that
// follows it. Written as one literal, the "a" would be read as part of the escape, whose value
// would no longer fit in a char. "Ma\xEBl" or "In\xE8s" need no such cut, since "l" and "s" are
// not hex digits. An added name with a letter from a to f straight after an escape needs the same
// split. Both tables hold 30 entries, so one counter taken modulo 30 for both yields just 30
// different pairs.
inline constexpr const char* BenchGivenNames[] = {"Jean",
                                                  "Marie",
                                                  "Pierre",
                                                  "Anne",
                                                  "Louis",
                                                  "Camille",
                                                  "Hugo",
                                                  "L\xE9"
                                                  "a",
                                                  "Ma\xEBl",
                                                  "Zo\xE9",
                                                  "Emma",
                                                  "Lucas",
                                                  "Chlo\xE9",
                                                  "Nathan",
                                                  "In\xE8s",
                                                  "Jules",
                                                  "Manon",
                                                  "Tom",
                                                  "Eva",
                                                  "Lou",
                                                  "Rapha\xEBl",
                                                  "No\xE9",
                                                  "Jade",
                                                  "Arthur",
                                                  "Lina",
                                                  "Gabriel",
                                                  "H\xE9l\xE8ne",
                                                  "Adam",
                                                  "Alice",
                                                  "Paul"};
