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

bool IsSchoolExportName(const std::string& fileName) {
    return SameTextAscii(FileExtension(fileName), ".XML");
}

} // namespace

std::string_view FileExtension(std::string_view fileName) {
    const auto period = fileName.find_last_of('.');
    if (period == std::string_view::npos) {
        return {};
    }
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

TPersonFile ReadPersonFile(TImportQuestions& questions, const std::string& fileName) {
    return IsSchoolExportName(fileName) ? ReadSchoolExportFile(fileName)
                                        : ReadDelimitedTextFile(questions, fileName);
}

TOutcome OpenPersonFile(TWorkState& state, TImportUserInterface& ui, const std::string& fileName) {
    TOutcome outcome;
    if (fileName.empty()) {
        return outcome;
    }
    try {
        TPersonFile file = ReadPersonFile(ui, fileName);
        if (file.Failed()) {
            outcome.Status = file.Status;
            ui.ShowMessage(file.Message);
        } else {
            outcome.Count = static_cast<long long>(file.Persons.size());
            const TOutcome imported = state.ImportPersons(std::move(file.Persons));
            outcome.Merge(imported);
            outcome.DatesDiffer = imported.DatesDiffer;
        }
    } catch (const std::bad_alloc&) {
        // The file and its persons are read whole before the lists change, so
        // running out of memory there leaves the lists as they were.
        outcome = TOutcome();
        outcome.Status = ErrorNotEnoughMemory;
        outcome.AccountsReordered = true;
        outcome.NotFoundReordered = true;
        ui.ShowMessage(Win1252("Erreur en lisant le fichier ") + fileName + " : " +
                       SystemErrorText(ErrorNotEnoughMemory));
        state.RefreshCounts(outcome);
        return outcome;
    }
    outcome.Merge(state.EndImport(!IsSchoolExportName(fileName)));
    return outcome;
}
