// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/HeaderFieldNames.h"

// The field-name help dialog without its toolkit: the names of a file's
// header, the examples of the one selected, and the name chosen.
class TFieldNameChoice {
public:
    // Reads the file: false, with ErrorText, when it cannot list its names.
    bool Load(const TFileName& fileName, TextEncoding encoding);
    // What a dialog does before it shows: false when there is no path, or
    // when its names cannot be listed (`showError` then says why); the
    // dialog then answers `defaultName` without showing.
    bool Open(const TFileName& fileName, TextEncoding encoding,
              const std::function<void(const std::string&)>& showError);
    const std::string& ErrorText() const { return Help.ErrorText; }
    const std::vector<std::string>& Names() const { return Help.Names; }
    // The row of `name` among the names, -1 when it is not there.
    int RowOf(const std::string& name) const;
    // What the file holds in the column of a row (none for no row).
    std::vector<std::string> Examples(int row) const;
    // The name of the row chosen, or `defaultName` for none.
    std::string Chosen(int row, const std::string& defaultName) const;

private:
    TFieldNameHelp Help;
    TextEncoding Encoding = EncodingWindows1252;
};
