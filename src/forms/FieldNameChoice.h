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

// A toolkit's field-name dialog.
class TFieldNameDialog {
public:
    virtual ~TFieldNameDialog() = default;
    // Shows the names of `choice` (the row `defaultRow` selected, -1 for
    // none) and the examples of the one selected, until it is closed: the
    // row chosen, -1 for none.
    virtual int ShowChoice(const TFieldNameChoice& choice, const std::string& title,
                           const std::string& helpText, int defaultRow) = 0;
    // Says why a file's names cannot be listed.
    virtual void ShowLoadError(const std::string& text) = 0;
};

// The field-name help in `dialog`: the name to search for, chosen among the
// file's header, or `defaultName` when none is chosen or the file has none.
std::string AskFieldName(TFieldNameDialog& dialog, const TFileName& fileName,
                         const std::string& title, const std::string& helpText,
                         const std::string& defaultName, TextEncoding encoding);
