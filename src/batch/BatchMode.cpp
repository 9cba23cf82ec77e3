// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "batch/BatchMode.h"

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/CommandLine.h"
#include "app/ConsolePassword.h"
#include "app/StartUp.h"
#include "batch/BatchModeReport.h"
#include "batch/BatchUserInterface.h"
#include "batch/UndoRun.h"
#include "import/ImportDriver.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "reconcile/WriteJournal.h"
#include "system/Console.h"
#include "text/FileName.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// Opens the directory of the command line; a simple bind's password comes
// from --password-file or the terminal. An exit status.
int OpenDirectory(const TCommandLine& commandLine, TUserInterface& ui, std::ostream& err,
                  std::unique_ptr<TAccountDatabase>& database) {
    // The function being defined hides the start-up's OpenDirectory from ordinary lookup. The
    // two-argument call still reaches it through argument-dependent lookup, because TCommandLine
    // lives in the global namespace.
    TOpenedDirectory opened =
        OpenDirectory(commandLine, [&](const std::string& bindDn, std::string& password) {
            // The prompt goes to the error stream, which leaves `out` to the CSV when the output
            // is redirected.
            return PromptPasswordOnConsole("Mot de passe de " + bindDn + " : ", err, password);
        });
    if (!opened.Warning.empty()) {
        ui.ShowMessage(opened.Warning);
    }
    switch (opened.Outcome) {
    case TOpenOutcome::Opened:
        database = std::move(opened.Database);
        return BatchSuccess;
    case TOpenOutcome::Declined:
        // Declined comes with an empty Message, so its text is given here. It ends as a bad
        // command line, since another option or a terminal would settle it.
        ui.ShowMessage(Win1252("Une connexion simple demande un mot de passe : donnez "
                               "--password-file FICHIER, ou lancez le programme depuis un "
                               "terminal."));
        return BatchBadCommandLine;
    case TOpenOutcome::BadPasswordFile:
    case TOpenOutcome::Failed:
        break;
    }
    ui.ShowMessage(opened.Message);
    return BatchDirectoryUnreadable;
}

// Writes the CSV that `writeCsv` streams where --report says, or to `out`
// when `toOutput`, never holding it whole (but for a spreadsheet, made from
// the whole CSV). An exit status.
int WriteCsv(const TCommandLine& commandLine, const std::function<void(std::ostream&)>& writeCsv,
             bool toOutput, std::ostream& out, TUserInterface& ui) {
    std::function<void(std::ostream&)> write = writeCsv;
    // Declared outside the block because the replacement writer keeps a reference to it and runs
    // further down.
    std::string sheet;
    if (commandLine.SpreadsheetReport) {
        std::ostringstream csv;
        writeCsv(csv);
        sheet = SpreadsheetCsv(csv.str());
        write = [&sheet](std::ostream& to) { to << sheet; };
    }
    // An explicit "-" goes to `out` in any case. Without --report, toOutput decides: the plan of
    // an undo is shown, while an applied undo writes no CSV and the function returns success.
    if (commandLine.ReportFile == "-" || (commandLine.ReportFile.empty() && toOutput)) {
        write(out);
        // Buffered text may fail only when it is flushed, so the stream's state is tested after
        // this and not before.
        out.flush();
        if (!out && !StandardOutputReaderGone()) { // `| head` took what it wanted
            ui.ShowMessage(Win1252("Erreur en écrivant le rapport sur la sortie standard"));
            return BatchWriteFailed;
        }
    } else if (!commandLine.ReportFile.empty()) {
        if (const int status = WriteReportFile(commandLine.ReportFile, write); status != 0) {
            ui.ShowMessage(Win1252("Erreur en écrivant le fichier ") +
                           Utf8ToWindows1252Exact(commandLine.ReportFile) + " : " +
                           SystemErrorText(status));
            return BatchWriteFailed;
        }
    }
    return BatchSuccess;
}

int WriteCsv(const TCommandLine& commandLine, const std::string& csv, bool toOutput,
             std::ostream& out, TUserInterface& ui) {
    return WriteCsv(
        commandLine, [&csv](std::ostream& to) { to << csv; }, toOutput, out, ui);
}

int UndoOutcome(const TCommandLine& commandLine, const std::vector<TUndoStep>& steps,
                const TWriteJournal& journal, TUserInterface& ui);

// --undo: the plan of the run's undo, and with --apply the undo itself,
// journaled as a run of its own.
int RunUndo(const TCommandLine& commandLine, TAccountDatabase& database, std::ostream& out,
            std::ostream& err, TUserInterface& ui) {
    const TJournalSpec journalSpec = JournalSpecOf(commandLine);
    const TJournalRun run = ReadJournalRun(journalSpec.Path, commandLine.UndoRun);
    if (run.Status != ErrorSuccess) {
        ui.ShowMessage(run.Message);
        return BatchImportFailed; // bad input, as a damaged person file is
    }
    // The steps are kept in a variable because they serve twice after ApplyUndo: UndoOutcome reads
    // their actions and statuses, then the report lists them.
    std::vector<TUndoStep> steps = PlanUndo(database, run.Entries);
    if (!commandLine.Apply) {
        // Without --apply the run ends here, before a journal is made or an account written.
        return WriteCsv(commandLine, UndoReportCsv(steps), true, out, ui);
    }
    const std::unique_ptr<TWriteJournal> journal = MakeJournal(journalSpec, database);
    // Tells the journal which run is being undone before ApplyUndo is given it to record the
    // writes.
    journal->Undoes(commandLine.UndoRun);
    ApplyUndo(database, steps, *journal);
    const int exit = UndoOutcome(commandLine, steps, *journal, ui);
    // Written even when the undo failed, so that the user still gets the list of steps.
    const int reportExit = WriteCsv(commandLine, UndoReportCsv(steps), false, out, ui);
    if (journal->Started()) {
        err << "Journal : " << journal->RunId() << std::endl;
    }
    // The undo's own status comes first: with accounts left alone (5) and a report that could not
    // be written (4), the exit status is 5.
    return exit != BatchSuccess ? exit : reportExit;
}

// The messages and exit status of an undo that was applied.
int UndoOutcome(const TCommandLine& commandLine, const std::vector<TUndoStep>& steps,
                const TWriteJournal& journal, TUserInterface& ui) {
    // A journal failure is reported ahead of the single steps and ends the check, whatever they
    // say.
    if (!journal.Failure().empty()) {
        ui.ShowMessage(journal.Failure());
        return BatchWriteFailed;
    }
    bool leftAlone = false;
    for (const TUndoStep& step : steps) {
        if (step.Action == TUndoAction::RestoreFailed) {
            ui.ShowMessage(Win1252("Erreur ") + std::to_string(step.Status) +
                           Win1252(" en modifiant le compte ") +
                           Utf8ToWindows1252Exact(step.Entry.Login) +
                           WriteFailureAdvice(step.Status));
            // The first failed restoration ends the loop, so the accounts after it get no message
            // here; RunUndo still writes them all in the report. An account left alone does not
            // stop the loop, and a later failure outweighs it.
            return BatchWriteFailed;
        }
        if (step.Action == TUndoAction::ChangedSince || step.Action == TUndoAction::NotFound) {
            ui.ShowMessage(Win1252("Le compte ") + Utf8ToWindows1252Exact(step.Entry.Login) +
                           Win1252(" a changé depuis la série ") +
                           Utf8ToWindows1252Exact(commandLine.UndoRun) +
                           Win1252(" : il est laissé tel quel."));
            leftAlone = true;
        }
    }
    return leftAlone ? BatchUndoIncomplete : BatchSuccess;
}

} // namespace

int RunBatch(const TCommandLine& commandLine, std::ostream& out, std::ostream& err) {
    TBatchUserInterface ui(err, commandLine.Encoding);
    // Progress only for someone watching: on the terminal, never in a log.
    ui.ProgressOnTerminal = &err == &std::cerr && StandardErrorIsTerminal();
    // Done before the directory is opened, so a clash is refused before a password is asked for.
    if (const std::string clash = FileClash(commandLine); !clash.empty()) {
        ui.ShowMessage(clash);
        return BatchBadCommandLine;
    }

    // The accounts, as the window lists them at start.
    std::unique_ptr<TAccountDatabase> database;
    if (const int exit = OpenDirectory(commandLine, ui, err, database); exit != BatchSuccess) {
        return exit;
    }
    if (!commandLine.UndoRun.empty()) {
        // An undo returns from here: the person file, the pairing and the suggestions play no part
        // in it.
        return RunUndo(commandLine, *database, out, err, ui);
    }

    TWorkState state(ui);
    if (!LoadAccountRows(state, *database, ui)) {
        return BatchDirectoryUnreadable; // an incomplete list is no plan to act on
    }
    if (state.Accounts().empty()) {
        // A message and not a failure: the run goes on, and the report can still list the people
        // of the file as not found.
        ui.ShowMessage(NoAccountMessage(commandLine, *database));
    }

    // The person file, as "Ouvrir" reads it.
    const std::string fileName = Utf8ToWindows1252Exact(commandLine.ImportFile);
    // Comes before the round trip below, which would also reject a damaged name but blame it on
    // characters that Windows-1252 lacks.
    if (!IsValidUtf8(commandLine.ImportFile)) {
        ui.ShowMessage(Win1252("Le nom du fichier ") + fileName +
                       Win1252(" n'est pas de l'UTF-8 valide : renommez le fichier"));
        return BatchImportFailed;
    }
    // The name is converted to Windows-1252 and back, and must return unchanged. In "Łukasz.csv"
    // the Ł has no place in Windows-1252, so the result differs and the file is refused instead of
    // another name being opened.
    if (Windows1252ToUtf8(fileName) != commandLine.ImportFile) {
        ui.ShowMessage(Win1252("Le nom du fichier ") + fileName +
                       Win1252(" contient des caractères que Windows-1252 ne connaît pas"));
        return BatchImportFailed;
    }
    // The headers must be known to the interface before the file is opened on the next line.
    ui.NameColumns(commandLine.Columns);
    const TOutcome imported = OpenPersonFile(state, ui, TFileName::FromProgramText(fileName));
    if (imported.Failed()) {
        return BatchImportFailed;
    }
    // Nobody of the file disappears unseen.
    if (const std::string leftOut = LeftOutText(imported.LeftOut); !leftOut.empty()) {
        ui.ShowMessage(leftOut);
    }

    if (commandLine.PairFirstGivenName) {
        // Nobody checks the red rows here: by default only agreeing dates pair.
        state.PairBySurnameAndFirstGivenName(
            commandLine.IgnoreBirthDates ? TBirthDateRule::Ignored : TBirthDateRule::MustAgree);
    }

    // The report comes before any write, so it shows the corrections as planned, and a report that
    // cannot be written stops the run with the directory untouched.
    if (!commandLine.ReportFile.empty()) {
        std::vector<TSuggestion> suggestions;
        if (commandLine.Suggest) {
            suggestions = SuggestNearNames(state.Accounts(), state.NotFound());
        }
        const auto writeReport = [&](std::ostream& csv) {
            WriteReportCsv(csv, state.Accounts(), state.NotFound(),
                           commandLine.Suggest ? &suggestions : nullptr);
        };
        if (const int exit = WriteCsv(commandLine, writeReport, false, out, ui);
            exit != BatchSuccess) {
            return exit;
        }
    }

    if (commandLine.Apply) {
        // A directory that cannot be written is an error only when there is something to write;
        // with no pending change, --apply on it can still succeed.
        if (const std::string why = database->WhyNotWritable();
            !why.empty() && state.HasPendingChanges()) {
            ui.ShowMessage(why);
            return BatchWriteFailed;
        }
        // The journal is owned here and lent to ApplyChanges as a plain pointer, so it has to
        // outlive that call; it is also asked for its id afterwards.
        const std::unique_ptr<TWriteJournal> journal =
            MakeJournal(JournalSpecOf(commandLine), *database);
        const TOutcome written =
            ApplyChanges(state, ui, TWriteTarget{database.get(), 0, journal.get()});
        // The id is given before the result is tested, so a run that failed partway can still be
        // named to --undo. A run that never started its journal prints none.
        if (journal->Started()) {
            err << "Journal : " << journal->RunId() << std::endl;
        }
        if (written.Failed()) {
            return BatchWriteFailed;
        }
    }
    return BatchSuccess;
}
