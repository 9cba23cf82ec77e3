// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteChanges.h"

#include <algorithm>
#include <functional>

#include "accounts/AccountDatabase.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/Rows.h"
#include "reconcile/UserInterface.h"
#include "reconcile/WorkState.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// How many rows written during a run are shown together.
constexpr std::size_t RowsShownTogether = 64;

// Hands each outcome of the run to the journal, shows the progress, and
// turns the user's cancel into the end of the sends.
class TRunListener final : public TWriteListener {
public:
    TRunListener(TUserInterface& ui, TWriteListener* journal, std::size_t total)
        : Ui(ui), Journal(journal), Total(total) {}

    bool Prepare() override { return Journal == nullptr || Journal->Prepare(); }
    bool AboutToSend(std::span<const TAccountWrite* const> writes) override {
        return Journal == nullptr || Journal->AboutToSend(writes);
    }
    void Finished(const TAccountWrite& write) override {
        if (Journal != nullptr) {
            Journal->Finished(write);
        }
        ++Done;
        if (write.Status == ErrorSuccess && OnWritten) {
            OnWritten(write);
        }
        LastLogin = Utf8ToWindows1252Exact(write.Login);
        Show(LastLogin);
    }
    bool KeepSending() override { return !Cancelled; }
    bool StillWaiting() override {
        if (OnWaiting) {
            OnWaiting();
        }
        Show(LastLogin);
        return !Cancelled;
    }

    void Show(const std::string& login) {
        if (!Ui.ShowProgress({TProgress::TKind::Writes, Done, Total, login})) {
            Cancelled = true;
        }
    }

    // Hears of each account written as its answer comes, and of each wait.
    std::function<void(const TAccountWrite&)> OnWritten;
    std::function<void()> OnWaiting;

private:
    TUserInterface& Ui;
    TWriteListener* Journal;
    std::size_t Total;
    std::size_t Done = 0;
    std::string LastLogin; // Windows-1252
    bool Cancelled = false;
};

struct TPendingWrite {
    int row;
    std::string login; // UTF-8
};

// The pending rows that can be written, in display order.
std::vector<TPendingWrite> RowsToWrite(const TWorkState& state) {
    std::vector<TPendingWrite> pending;
    for (const int row : state.PendingRows()) {
        const TAccountRow& account = state.Accounts()[static_cast<std::size_t>(row)];
        if (!account.NewSurname.empty()) { // otherwise it stays pending
            pending.push_back({row, Windows1252ToUtf8(account.Login)});
        }
    }
    return pending;
}

// Whether the write was sent and no answer came back (a lost or silent
// server).
bool OutcomeUnknown(const TAccountWrite& write) {
    return !write.Answered && write.Status != WriteNotSent && write.Status != ErrorSuccess;
}

// Reads again the accounts whose writes had no answer: those that hold the
// new values were written, and say so to the journal. The others stay
// unknown, even those that hold the old values: an abandoned change may
// still be made after this read, and the undo goes by what the account holds.
void SettleUnknownOutcomes(TAccountDatabase& database, std::span<TAccountWrite> writes,
                           TWriteListener* journal) {
    std::vector<TAccountWrite*> unknown;
    std::vector<std::string> logins;
    for (TAccountWrite& write : writes) {
        if (OutcomeUnknown(write)) {
            unknown.push_back(&write);
            logins.push_back(write.Login);
        }
    }
    if (unknown.empty()) {
        return;
    }
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    database.UserGetInfos(logins, infos, statuses);
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        TAccountWrite& write = *unknown[i];
        if (statuses[i] == ErrorSuccess && infos[i].Read.Key == write.Info.Read.Key &&
            infos[i].FullName == write.Info.FullName &&
            infos[i].UsrComment == write.Info.UsrComment) {
            write.Status = ErrorSuccess;
            write.Answered = true;
            if (journal != nullptr) {
                journal->Finished(write);
            }
        }
    }
}

} // namespace

TOutcome ApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteTarget& target) {
    TOutcome outcome;
    TChangeReport report;
    ui.SetBusy(true);
    const std::vector<TPendingWrite> pending = RowsToWrite(state);
    std::vector<std::string> logins;
    logins.reserve(pending.size());
    for (const TPendingWrite& write : pending) {
        logins.push_back(write.login);
    }
    std::vector<TUserInfo3> infos;
    std::vector<int> readStatuses;
    if (target.Database != nullptr && !pending.empty()) {
        target.Database->UserGetInfos(logins, infos, readStatuses);
    } else {
        infos.resize(pending.size());
        readStatuses.assign(pending.size(), target.OpenStatus != ErrorSuccess ? target.OpenStatus
                                                                              : ErrorBadNetPath);
    }

    // The rows after the first that cannot be read are not attempted.
    std::size_t readable = 0;
    while (readable < pending.size() && readStatuses[readable] == ErrorSuccess) {
        ++readable;
    }
    std::vector<TAccountWrite> writes(readable);
    for (std::size_t i = 0; i < readable; ++i) {
        const TAccountRow& account = state.Accounts()[static_cast<std::size_t>(pending[i].row)];
        writes[i].Login = pending[i].login;
        CorrectAccountRecord(infos[i], account.NewSurname, account.NewGivenNames);
        writes[i].Info = ChangeOf(std::move(infos[i]));
    }
    std::vector<TUserInfo3>().swap(infos); // moved into the writes
    TRunListener listener(ui, target.Journal, readable);
    // Each row turns green as its answer comes, shown a few at a time and
    // whenever the server keeps the run waiting.
    std::vector<bool> recorded(readable, false);
    TChangeReport unshown;
    const auto showWritten = [&] {
        if (!unshown.Empty()) {
            ui.ShowChanges(unshown);
            unshown = TChangeReport();
        }
    };
    listener.OnWritten = [&](const TAccountWrite& write) {
        if (&write < writes.data() || &write >= writes.data() + writes.size()) {
            return;
        }
        const auto i = static_cast<std::size_t>(&write - writes.data());
        recorded[i] = true;
        const TChangeReport row = state.RecordWrite(pending[i].row);
        report.Merge(row);
        unshown.Merge(row);
        if (unshown.AccountRows.size() >= RowsShownTogether) {
            showWritten();
        }
    };
    listener.OnWaiting = showWritten;
    // The journal is ready before the database is taken hold of.
    if (!writes.empty() && listener.Prepare()) {
        listener.Show({});
        target.Database->UserSetInfos(writes, listener);
    }
    // Why the sends stopped, kept for when every unanswered write turns out
    // to be made: the accounts after them were still not sent.
    const auto firstUnknown = std::find_if(writes.begin(), writes.end(), OutcomeUnknown);
    const int lostStatus = firstUnknown != writes.end() ? firstUnknown->Status : ErrorSuccess;
    // Not after the user stopped the wait: reading again would keep them
    // waiting on the same silent server.
    if (lostStatus != ErrorSuccess && lostStatus != ErrorCancelled) {
        SettleUnknownOutcomes(*target.Database, writes, target.Journal);
    }
    ui.EndProgress();

    // Each outcome in display order: written rows turn green, the others
    // stay pending; the first failure has its message, as the walk row by
    // row had (the failures after it share their cause: a lost server, a
    // rewrite of the file that failed).
    long long written = 0;
    long long unknown = 0;
    std::string failure;
    for (std::size_t i = 0; i < readable; ++i) {
        const int status = writes[i].Status;
        const std::string_view login =
            state.Accounts()[static_cast<std::size_t>(pending[i].row)].Login;
        unknown += OutcomeUnknown(writes[i]) ? 1 : 0;
        if (status == ErrorSuccess) {
            ++written;
            if (!recorded[i]) {
                report.Merge(state.RecordWrite(pending[i].row));
            }
        } else if (failure.empty() && (status != WriteNotSent || lostStatus != ErrorSuccess)) {
            failure = status != WriteNotSent ? WriteFailureMessage(status, login, writes[i].Said)
                                             : WriteFailureMessage(lostStatus, login);
            outcome.Status = status != WriteNotSent ? status : lostStatus;
        }
    }
    if (readable < pending.size() && written == static_cast<long long>(readable)) {
        const std::string_view login =
            state.Accounts()[static_cast<std::size_t>(pending[readable].row)].Login;
        failure = ReadFailureMessage(readStatuses[readable], login);
        outcome.Status = readStatuses[readable];
    }
    if (failure.empty() && target.Journal != nullptr) {
        failure = target.Journal->WhyStopped();
        if (!failure.empty()) {
            outcome.Status = ErrorWriteFault; // the journal could not keep the run
        }
    }
    if (!failure.empty()) {
        // The rows written before the failure are green on screen by then.
        ui.ShowChanges(report);
        report = TChangeReport();
        ui.SetBusy(false);
        ui.ShowMessage(failure);
        ui.SetBusy(true);
    }
    state.RefreshCounts(report);
    report.Normalize();
    ui.SetBusy(false);
    // The written rows are green on screen before the summary is read.
    ui.ShowChanges(report);
    // Without an answer, the rows stay pending: the summary says how many
    // may have been written all the same.
    const std::string unanswered =
        unknown == 0 ? std::string()
                     : "\n" + std::to_string(unknown) + " changement" + PluralS(unknown) +
                           Win1252(" de nom sans réponse du serveur : à vérifier dans l'annuaire");
    ui.ShowMessage(Win1252("0 suppression effectuée\n") + std::to_string(written) + " changement" +
                   PluralS(written) + Win1252(" de nom effectué") + PluralS(written) + unanswered);
    outcome.Count = written;
    return outcome;
}

TOutcome ConfirmAndApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteTarget& target) {
    if (state.HasPendingChanges() &&
        ui.AskConfirmation(Win1252("Les modifications vont être effecuées dans Active Directory "
                                   "de votre serveur KOVA")) != Answer::Yes) {
        return {};
    }
    return ApplyChanges(state, ui, target);
}

bool ConfirmClose(TWorkState& state, TUserInterface& ui, const TWriteTarget& target,
                  TChangeReport& report) {
    while (state.HasPendingChanges()) {
        switch (ui.AskConfirmation(Win1252("Des modifications ont été faites, voulez-vous "
                                           "effectuer ces modifications dans votre serveur "
                                           "KOVA ?"))) {
        case Answer::Yes:
            report.Merge(ApplyChanges(state, ui, target));
            break;
        case Answer::No:
            return true;
        case Answer::Cancel:
            return false;
        }
    }
    report.Normalize();
    return true;
}
