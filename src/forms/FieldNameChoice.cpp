// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/FieldNameChoice.h"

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
    if (row < 0 || static_cast<std::size_t>(row) >= Help.Names.size()) {
        return {};
    }
    return FieldExamples(Help.Lines, row, Encoding);
}

std::string TFieldNameChoice::Chosen(int row, const std::string& defaultName) const {
    return row >= 0 && static_cast<std::size_t>(row) < Help.Names.size()
               ? Help.Names[static_cast<std::size_t>(row)]
               : defaultName;
}
