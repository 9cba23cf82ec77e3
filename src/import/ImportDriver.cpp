#include "import/ImportDriver.h"

#include "import/DelimitedText.h"
#include "import/SchoolExportXml.h"
#include "text/TextCompare.h"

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
    if (SameTextAscii(FileExtension(fileName), ".XML")) {
        return ImportXmlFile(state, ui, fileName);
    }
    return ImportTextFile(state, ui, fileName);
}
