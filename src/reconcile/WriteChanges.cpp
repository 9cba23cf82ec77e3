// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteChanges.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "accounts/AccountDatabase.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/Rows.h"
#include "reconcile/UserInterface.h"
#include "reconcile/WorkState.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// How often the rows written during a run are shown: a few times a second,
// as the progress is drawn, however fast the answers come. Each showing
// costs the window its counters and a look at its lists (under Wine, calls
// to its server): an LDIF file gives its 30 000 answers at once.
constexpr std::chrono::milliseconds WrittenRowsShownEvery{100};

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
    bool Working(std::uint64_t done, std::uint64_t total) override {
        const auto thousandths =
            total == 0 ? std::size_t{0} : static_cast<std::size_t>(done * 1000 / total);
        if (!Ui.ShowProgress({TProgress::TKind::FileRewrite, thousandths, 1000, {}})) {
            Cancelled = true;
        }
        return !Cancelled;
    }
    void Committed() override { CanStop = false; }

    void Show(const std::string& login) {
        if (!Ui.ShowProgress({TProgress::TKind::Writes, Done, Total, login, CanStop})) {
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
    bool CanStop = true;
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

// One run of writes, step by step: the pending rows' accounts read, their
// corrections sent, the unanswered ones settled, the outcome told.
class TWriteRun {
public:
    TWriteRun(TWorkState& state, TUserInterface& ui, const TWriteTarget& target)
        : State(state), Ui(ui), Target(target), Pending(RowsToWrite(state)) {}

    // Reads the accounts of the pending rows together and makes their
    // corrections; the rows after the first that cannot be read are not
    // attempted.
    void ReadAccounts() {
        std::vector<std::string> logins;
        logins.reserve(Pending.size());
        for (const TPendingWrite& write : Pending) {
            logins.push_back(write.login);
        }
        std::vector<TUserInfo3> infos;
        if (Target.Database != nullptr && !Pending.empty()) {
            Target.Database->UserGetInfos(logins, infos, ReadStatuses);
        } else {
            infos.resize(Pending.size());
            ReadStatuses.assign(Pending.size(), Target.OpenStatus != ErrorSuccess
                                                    ? Target.OpenStatus
                                                    : ErrorBadNetPath);
        }
        while (Readable < Pending.size() && ReadStatuses[Readable] == ErrorSuccess) {
            ++Readable;
        }
        Writes.resize(Readable);
        for (std::size_t i = 0; i < Readable; ++i) {
            const TAccountRow& account = AccountOf(i);
            Writes[i].Login = Pending[i].login;
            CorrectAccountRecord(infos[i], account.NewSurname, account.NewGivenNames);
            Writes[i].Info = ChangeOf(std::move(infos[i]));
        }
        Recorded.assign(Readable, false);
    }

    // Sends the writes, each row turning green as its answer comes, shown a
    // few times a second and whenever the server keeps the run waiting.
    void SendWrites() {
        TRunListener listener(Ui, Target.Journal, Readable);
        TChangeReport unshown;
        auto shownAt = std::chrono::steady_clock::now();
        const auto showWritten = [&] {
            if (!unshown.Empty()) {
                Ui.ShowChanges(unshown);
                unshown = TChangeReport();
            }
            shownAt = std::chrono::steady_clock::now();
        };
        listener.OnWritten = [&](const TAccountWrite& write) {
            if (&write < Writes.data() || &write >= Writes.data() + Writes.size()) {
                return;
            }
            const auto i = static_cast<std::size_t>(&write - Writes.data());
            Recorded[i] = true;
            const TChangeReport row = State.RecordWrite(Pending[i].row);
            Report.Merge(row);
            unshown.Merge(row);
            if (std::chrono::steady_clock::now() - shownAt >= WrittenRowsShownEvery) {
                showWritten();
            }
        };
        listener.OnWaiting = showWritten;
        // The journal is ready before the database is taken hold of.
        if (!Writes.empty() && listener.Prepare()) {
            listener.Show({});
            Target.Database->UserSetInfos(Writes, listener);
        }
    }

    // Reads again the accounts whose writes had no answer. Why the sends
    // stopped is kept for when every unanswered write turns out to be made:
    // the accounts after them were still not sent.
    void SettleUnanswered() {
        const auto firstUnknown = std::find_if(Writes.begin(), Writes.end(), OutcomeUnknown);
        LostStatus = firstUnknown != Writes.end() ? firstUnknown->Status : ErrorSuccess;
        // Not after the user stopped the wait: reading again would keep them
        // waiting on the same silent server.
        if (LostStatus != ErrorSuccess && LostStatus != ErrorCancelled) {
            SettleUnknownOutcomes(*Target.Database, Writes, Target.Journal);
        }
    }

    // Each outcome in display order: written rows turn green, the others
    // stay pending; the first failure has its message, as the walk row by
    // row had (the failures after it share their cause: a lost server, a
    // rewrite of the file that failed).
    void TellFailure() {
        const std::string failure = FirstFailure();
        if (!failure.empty()) {
            // The rows written before the failure are green on screen by then.
            Ui.ShowChanges(Report);
            Report = TChangeReport();
            Ui.SetBusy(false);
            Ui.ShowMessage(failure);
            Ui.SetBusy(true);
        }
    }

    // The counts, and the summary once the written rows are green on screen.
    TOutcome Summarise() {
        State.RefreshCounts(Report);
        Report.Normalize();
        Ui.SetBusy(false);
        Ui.ShowChanges(Report);
        // Without an answer, the rows stay pending: the summary says how
        // many may have been written all the same.
        const std::string unanswered =
            Unknown == 0 ? std::string()
                         : "\n" + std::to_string(Unknown) + " changement" + PluralS(Unknown) +
                               Win1252(" de nom sans réponse du serveur : à vérifier dans "
                                       "l'annuaire (") +
                               UnknownLogins + ")";
        Ui.ShowMessage((Ui.SaysNoDeletion() ? Win1252("0 suppression effectuée\n") : "") +
                       std::to_string(Written) + " changement" + PluralS(Written) +
                       Win1252(" de nom effectué") + PluralS(Written) + unanswered);
        Outcome.Count = Written;
        return Outcome;
    }

private:
    // Counts an account whose write had no answer, and names the first ones
    // for the summary: those are the accounts to check by hand.
    void NameUnknown(std::string_view login) {
        constexpr long long Named = 10;
        if (Unknown < Named) {
            UnknownLogins += (Unknown == 0 ? "" : ", ") + std::string(login);
        } else if (Unknown == Named) {
            UnknownLogins += Win1252(", …");
        }
        ++Unknown;
    }

    const TAccountRow& AccountOf(std::size_t i) const {
        return State.Accounts()[static_cast<std::size_t>(Pending[i].row)];
    }

    // Counts the outcomes, records the written rows not yet recorded, and
    // gives the message of the first failure (empty when none).
    std::string FirstFailure() {
        std::string failure;
        for (std::size_t i = 0; i < Readable; ++i) {
            const int status = Writes[i].Status;
            if (OutcomeUnknown(Writes[i])) {
                NameUnknown(AccountOf(i).Login);
            }
            if (status == ErrorSuccess) {
                ++Written;
                if (!Recorded[i]) {
                    Report.Merge(State.RecordWrite(Pending[i].row));
                }
            } else if (failure.empty() && (status != WriteNotSent || LostStatus != ErrorSuccess)) {
                const std::string_view login = AccountOf(i).Login;
                failure = status != WriteNotSent
                              ? WriteFailureMessage(status, login, Writes[i].Said)
                              : WriteFailureMessage(LostStatus, login);
                Outcome.Status = status != WriteNotSent ? status : LostStatus;
            }
        }
        if (Readable < Pending.size() && Written == static_cast<long long>(Readable)) {
            failure = ReadFailureMessage(ReadStatuses[Readable], AccountOf(Readable).Login);
            Outcome.Status = ReadStatuses[Readable];
        }
        if (failure.empty() && Target.Journal != nullptr) {
            failure = Target.Journal->WhyStopped();
            if (!failure.empty()) {
                Outcome.Status = ErrorWriteFault; // the journal could not keep the run
            }
        }
        return failure;
    }

    TWorkState& State;
    TUserInterface& Ui;
    const TWriteTarget& Target;
    const std::vector<TPendingWrite> Pending;
    std::vector<int> ReadStatuses;
    std::size_t Readable = 0;
    std::vector<TAccountWrite> Writes;
    std::vector<bool> Recorded; // rows already turned green as their answer came
    TChangeReport Report;
    TOutcome Outcome;
    int LostStatus = ErrorSuccess;
    long long Written = 0;
    long long Unknown = 0;
    std::string UnknownLogins; // the first ones, for the summary
};

} // namespace

TOutcome ApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteTarget& target) {
    TWriteRun run(state, ui, target);
    ui.SetBusy(true);
    run.ReadAccounts();
    run.SendWrites();
    run.SettleUnanswered();
    if (target.Journal != nullptr) {
        target.Journal->RunEnded();
    }
    ui.EndProgress();
    run.TellFailure();
    return run.Summarise();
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
