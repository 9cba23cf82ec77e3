// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

#include "reconcile/UserInterface.h"
#include "text/FileName.h"
#include "text/TextEncoding.h"

// The questions a person file's reader may ask while it reads: the encoding
// of a text file and the name of a column its header lacks. Every text is
// Windows-1252.
class TImportQuestions {
public:
    virtual ~TImportQuestions() = default;

    // The encoding choice dialog: false when it was not accepted.
    virtual bool ChooseEncoding(TextEncoding& encoding) = 0;

    // The field-name help dialog, which reads the file's header again: the
    // header name the user chose, or `defaultName` when they chose none.
    virtual std::string ChooseFieldName(const TFileName& fileName, const std::string& title,
                                        const std::string& helpText, const std::string& defaultName,
                                        TextEncoding encoding) = 0;

    // The header name given in advance for the column whose field-name help
    // has `defaultName` ("NOM", "Prénom 1", "Prénom 2", "Prénom 3", "NE(E)
    // LE"), tried before the usual names; empty when none was given. A name
    // given that the header lacks stops the import ("Abandon").
    virtual std::string PresetFieldName(const TFileName& /*fileName*/,
                                        const std::string& /*defaultName*/) {
        return {};
    }

    // The file looks like UTF-8 though another encoding was chosen: true to
    // read it as UTF-8 instead. The batch mode reads it as chosen and warns.
    virtual bool ReadAsUtf8Instead(const std::string& /*question*/) { return false; }

    // A doubt about the encoding chosen for a file, which the reading goes
    // on with: the window shows the names as read, the batch mode says it.
    virtual void WarnAboutEncoding(const std::string& /*text*/) {}
};

// A user interface that answers the import's questions too: what "Ouvrir" needs.
class TImportUserInterface : public TUserInterface, public TImportQuestions {};
