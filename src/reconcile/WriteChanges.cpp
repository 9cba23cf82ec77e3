#include "reconcile/WriteChanges.h"

#include "reconcile/Rows.h"
#include "reconcile/UserInterface.h"
#include "reconcile/WorkState.h"
#include "text/Windows1252.h"

TChangeReport ApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteAccount& write) {
    TChangeReport report;
    ui.SetBusy(true);
    long long written = 0;
    for (const int row : state.PendingRows()) {
        const TAccountRow& account = state.Accounts()[static_cast<std::size_t>(row)];
        if (account.NewSurname.empty()) {
            continue; // stays pending
        }
        // A failed write shows its message: the rows written before it are
        // green on screen by then.
        ui.ShowChanges(report);
        report = TChangeReport();
        if (!write(account.Login, account.NewSurname, account.NewGivenNames)) {
            break;
        }
        ++written;
        report.Merge(state.RecordWrite(row));
    }
    state.ShowPersonCount();
    state.UpdateWorkSummary();
    report.CountsRefreshed = true;
    report.Normalize();
    ui.SetBusy(false);
    // The written rows are green on screen before the summary is read.
    ui.ShowChanges(report);
    report = TChangeReport();
    ui.ShowMessage(Win1252("0 suppression effectuée\n") + std::to_string(written) + " changement" +
                   PluralS(written) + Win1252(" de nom effectué") + PluralS(written));
    return report;
}

TChangeReport Button1Click(TWorkState& state, TUserInterface& ui, const TWriteAccount& write) {
    if (state.HasPendingChanges() &&
        ui.AskConfirmation(Win1252("Les modifications vont être effecuées dans Active Directory "
                                   "de votre serveur KOVA")) != Answer::Yes) {
        return {};
    }
    return ApplyChanges(state, ui, write);
}

bool FormCloseQuery(TWorkState& state, TUserInterface& ui, const TWriteAccount& write,
                    TChangeReport& report) {
    while (state.HasPendingChanges()) {
        switch (ui.AskConfirmation(Win1252("Des modifications ont été faites, voulez-vous "
                                           "effectuer ces modifications dans votre serveur "
                                           "KOVA ?"))) {
        case Answer::Yes:
            report.Merge(ApplyChanges(state, ui, write));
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
