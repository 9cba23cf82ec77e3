// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

#include "import/PersonFile.h"
#include "reconcile/ChangeReport.h"
#include "text/FileName.h"

class TImportQuestions;
class TImportUserInterface;
class TWorkState;

// The extension of a file name: from its last period, when that period comes
// after the last folder separator ('/', '\\' or ':'); otherwise empty.
std::string_view FileExtension(std::string_view fileName);

// Reads the persons of a person file: an .xml file (extension in any case) as
// a school export, any other as a delimited text table.
TPersonFile ReadPersonFile(TImportQuestions& questions, const TFileName& fileName);

// What "Ouvrir" does with the chosen person file: reads its persons, pairs
// them (the not-found list takes the others), and refreshes the counts; a
// failure leaves the lists as they were and shows its message; a doubt about
// the file's encoding is shown before the pairing. The outcome counts the
// persons read, and those the file held that were left out, which the status
// text tells. Nothing is ever written to the directory; an empty
// name does nothing. Messages name the file by `fileName.Shown`.
TOutcome OpenPersonFile(TWorkState& state, TImportUserInterface& ui, const TFileName& fileName);
