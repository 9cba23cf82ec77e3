#include "import/ImportDriver.h"

#include <new>

#include "import/DelimitedText.h"
#include "import/SchoolExportXml.h"
#include "reconcile/UserInterface.h"
#include "reconcile/WorkState.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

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

TChangeReport OpenPersonFile(TWorkState& state, TUserInterface& ui, const std::string& fileName) {
    try {
        if (SameTextAscii(FileExtension(fileName), ".XML")) {
            return ImportXmlFile(state, ui, fileName);
        }
        return ImportTextFile(state, ui, fileName);
    } catch (const std::bad_alloc&) {
        // The file and its persons are read whole before the lists change, so
        // running out of memory there leaves the lists as they were.
        ui.ShowMessage(Win1252("Erreur en lisant le fichier ") + fileName + " " +
                       SystemErrorText(ErrorNotEnoughMemory));
        TChangeReport report;
        report.AccountsReordered = true;
        report.NotFoundReordered = true;
        state.ShowPersonCount();
        state.UpdateWorkSummary();
        report.CountsRefreshed = true;
        return report;
    }
}
