// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/FieldNameChoice.h"

// Keeps what was read from a file's header and translates between rows and field names.
// AskFieldName drives it: Open loads the file, RowOf finds the row to preselect, the dialog shows,
// and Chosen turns the returned row back into a name. Rows index Help.Names, so a successful load
// comes before the rest. Load also keeps the encoding, which Examples needs later.
bool TFieldNameChoice::Load(const TFileName& fileName, TextEncoding encoding) {
    Encoding = encoding;
    Help = LoadFieldNameHelp(fileName, encoding);
    return Help.ErrorText.empty();
}

bool TFieldNameChoice::Open(const TFileName& fileName, TextEncoding encoding,
                            const std::function<void(const std::string&)>& showError) {
    if (fileName.Path.empty()) {
        return false;
    }
    if (!Load(fileName, encoding)) {
        showError(ErrorText());
        return false;
    }
    return true;
}

int TFieldNameChoice::RowOf(const std::string& name) const {
    return name.empty() ? -1 : FindFieldName(Help.Names, name);
}

std::vector<std::string> TFieldNameChoice::Examples(int row) const {
    // Row -1, for no selection, stops here: FieldExamples gets the row unchanged.
    if (row < 0 || static_cast<std::size_t>(row) >= Help.Names.size()) {
        return {};
    }
    return FieldExamples(Help.Lines, row, Encoding);
}

std::string AskFieldName(TFieldNameDialog& dialog, const TFileName& fileName,
                         const std::string& title, const std::string& helpText,
                         const std::string& defaultName, TextEncoding encoding) {
    TFieldNameChoice choice;
    if (!choice.Open(fileName, encoding,
                     [&dialog](const std::string& text) { dialog.ShowLoadError(text); })) {
        return defaultName;
    }
    const int chosen = dialog.ShowChoice(choice, title, helpText, choice.RowOf(defaultName));
    return choice.Chosen(chosen, defaultName);
}

// With three names, rows 0 to 2 give a name; -1 or 3 gives defaultName.
std::string TFieldNameChoice::Chosen(int row, const std::string& defaultName) const {
    return row >= 0 && static_cast<std::size_t>(row) < Help.Names.size()
               ? Help.Names[static_cast<std::size_t>(row)]
               : defaultName;
}
