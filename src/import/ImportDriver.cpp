// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/ImportDriver.h"

#include <new>

#include "import/DelimitedText.h"
#include "import/ImportQuestions.h"
#include "import/SchoolExportXml.h"
#include "reconcile/WorkState.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// Judged on the shown name, not the path. ReadPersonFile and OpenPersonFile both ask this
// function, so the reader chosen and the flag given to EndImport agree.
bool IsSchoolExportName(const TFileName& fileName) {
    return SameTextAscii(FileExtension(fileName.Shown), ".XML");
}

} // namespace

std::string_view FileExtension(std::string_view fileName) {
    const auto period = fileName.find_last_of('.');
    if (period == std::string_view::npos) {
        return {};
    }
    // A period before the last separator belongs to a folder: "classes.2/liste" has no extension,
    // while "classes.2/liste.xml" gives ".xml", period included.
    const auto separator = fileName.find_last_of("/\\:");
    if (separator != std::string_view::npos && separator > period) {
        return {};
    }
    return fileName.substr(period);
}

TPersonFile PersonFileFailure(int status, std::string message) {
    TPersonFile file;
    file.Status = status;
    file.Message = std::move(message);
    return file;
}

// With two who left and one without a surname, the text reads "3 personnes du fichier laissées de
// côté : 2 ont quitté l'établissement, 1 sans nom utilisable". The comma is written only when the
// first reason is there.
std::string LeftOutText(const TLeftOutPersons& leftOut) {
    const long long total = leftOut.Total();
    if (total == 0) {
        return {};
    }
    std::string text =
        std::to_string(total) + (total == 1 ? Win1252(" personne du fichier laissée de côté : ")
                                            : Win1252(" personnes du fichier laissées de côté : "));
    if (leftOut.LeftSchool > 0) {
        text += std::to_string(leftOut.LeftSchool) + (leftOut.LeftSchool == 1
                                                          ? Win1252(" a quitté l'établissement")
                                                          : Win1252(" ont quitté l'établissement"));
    }
    if (leftOut.NoSurname > 0) {
        text += (leftOut.LeftSchool > 0 ? ", " : "") + std::to_string(leftOut.NoSurname) +
                " sans nom utilisable";
    }
    return text;
}

TPersonFile ReadPersonFile(TImportQuestions& questions, const TFileName& fileName) {
    return IsSchoolExportName(fileName) ? ReadSchoolExportFile(fileName)
                                        : ReadDelimitedTextFile(questions, fileName);
}

// A failed reading shows its message but still goes through EndImport at the end; only an empty
// path and a lack of memory return before it.
TOutcome OpenPersonFile(TWorkState& state, TImportUserInterface& ui, const TFileName& fileName) {
    TOutcome outcome;
    if (fileName.Path.empty()) {
        return outcome;
    }
    try {
        TPersonFile file = ReadPersonFile(ui, fileName);
        if (file.Failed()) {
            outcome.Status = file.Status;
            ui.ShowMessage(file.Message);
        } else {
            if (!file.Warning.empty()) {
                ui.ShowMessage(file.Warning);
            }
            // Counted before the persons are moved into ImportPersons, after which the list's size
            // can no longer be relied on. LeftOut is not moved, so it can still be read below.
            outcome.Count = static_cast<long long>(file.Persons.size());
            outcome.LeftOut = file.LeftOut;
            const TOutcome imported = state.ImportPersons(std::move(file.Persons));
            // DatesDiffer is copied separately after the merge, so the outcome holds the value
            // ImportPersons gave.
            outcome.Merge(imported);
            outcome.DatesDiffer = imported.DatesDiffer;
            // Nobody of the file disappears unseen.
            if (const std::string leftOut = LeftOutText(file.LeftOut); !leftOut.empty()) {
                ui.ShowStatus(leftOut);
            }
        }
    } catch (const std::bad_alloc&) {
        // The file and its persons are read whole before the lists change, so
        // running out of memory there leaves the lists as they were.
        outcome = TOutcome();
        // The outcome was just reset, which drops the counts set before the exception. Both lists
        // are then flagged as reordered, and the counts are refreshed here because this path
        // returns without calling EndImport.
        outcome.Status = ErrorNotEnoughMemory;
        outcome.AccountsReordered = true;
        outcome.NotFoundReordered = true;
        ui.ShowMessage(Win1252("Erreur en lisant le fichier ") + fileName.Shown + " : " +
                       SystemErrorText(ErrorNotEnoughMemory));
        state.RefreshCounts(outcome);
        return outcome;
    }
    // The flag is true for a delimited text file and false for a school export, whether or not the
    // reading succeeded.
    outcome.Merge(state.EndImport(!IsSchoolExportName(fileName)));
    return outcome;
}
