// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "batch/BatchUserInterface.h"

#include <utility>

#include "reconcile/ProgressText.h"
#include "text/Windows1252.h"

namespace {

// The fields of --column by the default names of their field-name help.
const struct {
    // Converted by Win1252 before the comparison, so that the accent of « Prénom 1 » matches the
    // caller's text.
    const char* DefaultName;
    const char* Field;
} ColumnFields[] = {
    {"NOM", "NOM"},          {"Prénom 1", "PRENOM"},   {"Prénom 2", "PRENOM2"},
    {"Prénom 3", "PRENOM3"}, {"NE(E) LE", "NE(E) LE"},
};

// The field of --column that names the column of `defaultName`; empty for none.
std::string ColumnField(const std::string& defaultName) {
    // The whole name must match: « Prénom 2 » gives PRENOM2.
    for (const auto& field : ColumnFields) {
        if (defaultName == Win1252(field.DefaultName)) {
            return field.Field;
        }
    }
    return {};
}

// The field as written on a command line: quoted when it holds a space.
std::string OnCommandLine(const std::string& field) {
    // PRENOM stays bare; NE(E) LE comes out between double quotes.
    return field.find(' ') == std::string::npos ? field : "\"" + field + "\"";
}

} // namespace

// `err` is kept by reference and must outlive this object.
TBatchUserInterface::TBatchUserInterface(std::ostream& err, TextEncoding encoding,
                                         TProgressPace::TClock clock)
    : Err(err), Encoding(encoding), Pace(std::chrono::milliseconds(200), std::move(clock)) {}

void TBatchUserInterface::ShowMessage(const std::string& text) {
    // The blank line goes before each block but the first, so the output never ends with one.
    if (Messages > 0) {
        Err << '\n';
    }
    std::string shown = text;
    // No one here chose the column that the import could not find: say which,
    // and how to name it.
    if (text == Win1252("Abandon") && !FieldOption.empty()) {
        // Tested before the case below, since FieldAsked is filled in both: only a header given by
        // --column also sets FieldOption.
        shown = Win1252("Abandon : la colonne « ") + FieldAsked +
                Win1252(" » que donne --column ") + FieldOption +
                Win1252(" est introuvable dans la première ligne du fichier ") + FieldFile +
                Win1252(" (vérifiez aussi l'encodage donné par --encoding)");
    } else if (text == Win1252("Abandon") && !FieldAsked.empty()) {
        // For « Prénom 2 » the advice reads --column PRENOM2=EN-TÊTE.
        shown = Win1252("Abandon : la colonne « ") + FieldAsked +
                Win1252(" » est introuvable dans la première ligne du fichier ") + FieldFile +
                Win1252(" : donnez son en-tête avec --column ") +
                OnCommandLine(ColumnField(FieldAsked)) +
                Win1252("=EN-TÊTE (vérifiez aussi l'encodage donné par --encoding)");
    }
    // The pieces joined above are all Windows-1252, so one conversion at the end serves for the
    // whole text.
    Err << Windows1252ToUtf8(shown) << '\n';
    Err.flush();
    ++Messages;
}

Answer TBatchUserInterface::AskConfirmation(const std::string& /*text*/) {
    return Answer::Cancel;
}

Answer TBatchUserInterface::AskOuiNonAnnuler(const std::string& /*text*/) {
    return Answer::Cancel;
}

bool TBatchUserInterface::ChooseEncoding(TextEncoding& encoding) {
    // Each file gets the same answer, and true stands for a choice made.
    encoding = Encoding;
    return true;
}

std::string TBatchUserInterface::ChooseFieldName(const TFileName& fileName,
                                                 const std::string& /*title*/,
                                                 const std::string& /*helpText*/,
                                                 const std::string& defaultName,
                                                 TextEncoding /*encoding*/) {
    FieldAsked = defaultName;
    // Without this, an abandon would be blamed on a --column option that named an earlier column.
    FieldOption.clear();
    FieldFile = fileName.Shown;
    return defaultName;
}

std::string TBatchUserInterface::PresetFieldName(const TFileName& fileName,
                                                 const std::string& defaultName) {
    const std::string field = ColumnField(defaultName);
    // The first entry for the field wins when --column names it twice.
    for (const TColumnName& column : Columns) {
        if (column.Field == field) {
            // Kept in Windows-1252 like the default names, since ShowMessage joins either into its
            // text.
            FieldAsked = Utf8ToWindows1252Exact(column.Header);
            FieldOption = OnCommandLine(field);
            FieldFile = fileName.Shown;
            return FieldAsked;
        }
    }
    return {};
}

void TBatchUserInterface::WarnAboutEncoding(const std::string& text) {
    // Messages is not raised, so a first message box after a warning still starts without a blank
    // line.
    Err << Windows1252ToUtf8(text) << '\n';
    Err.flush();
}

void TBatchUserInterface::ShowStatus(const std::string& /*text*/) {}

void TBatchUserInterface::SetBusy(bool /*busy*/) {}

// Returns true on every path: nothing here can ask the run to stop.
bool TBatchUserInterface::ShowProgress(const TProgress& progress) {
    if (!ProgressOnTerminal) {
        return true;
    }
    if (!Pace.DrawNow()) {
        return true;
    }
    const TProgressText text = DescribeProgress(progress, Pace.ElapsedSeconds());
    std::string line = text.Title + " : " + text.Count;
    // An empty part is left out along with its dash.
    for (const std::string* part : {&text.Current, &text.TimeLeft}) {
        if (!part->empty()) {
            line += " - " + *part;
        }
    }
    // Back to the first column, then erase to the end of the line, so that a shorter text leaves
    // no tail of the longer one. With no line feed written, the flush makes it appear.
    Err << "\r\033[K" << Windows1252ToUtf8(line);
    Err.flush();
    return true;
}

void TBatchUserInterface::EndProgress() {
    // Off a terminal ShowProgress never reaches Pace, so no escape sequence ends up in a
    // redirected error stream.
    if (Pace.Drawn()) {
        Err << "\r\033[K";
        Err.flush();
    }
    Pace.End();
}
