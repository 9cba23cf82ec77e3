// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The directory with 20 000 KOVA accounts: enumerating them against
// ldapsearch with paged results fetching the same attributes, and writing
// 2 000 corrections (several modifies in flight) against ldapmodify applying
// the same modifications sequentially, over ldapi:// and over StartTLS. Needs the throwaway DC,
// run beside it as root:
//   scripts/with-samba-dc.sh build-release/bench/AccountsBench
// The accounts are added once, in bulk (one ldbadd of one LDIF file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/resource.h>

#include "accounts/AccountDirectory.h"
#include "accounts/LdapAccountDatabase.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "reconcile/WriteJournal.h"
#include "support/ScriptedUserInterface.h"
#include "text/SystemError.h"

namespace {

constexpr int AccountCount = 20000;
constexpr int CorrectionCount = 2000;

std::map<std::string, std::string> Dc;
std::string Password;

std::string BenchBase() {
    return "OU=Bench," + Dc["BASE_DN"];
}

TDirectoryOptions Options() {
    TDirectoryOptions options;
    options.Directory = Dc["LDAP_URI"]; // StartTLS and a simple bind
    options.Mechanism = TBindMechanism::Simple;
    options.BindDn = Dc["ADMIN_DN"];
    options.Password = Password;
    options.TlsCaFile = Dc["CA_FILE"];
    options.BaseDn = BenchBase();
    options.PageSize = 1000;
    return options;
}

// Watches the batches the enumeration holds.
class TObservedDatabase : public TAccountDatabase {
public:
    explicit TObservedDatabase(TAccountDatabase& inner) : inner_(inner) {}
    int UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                 std::uint32_t& totalEntries, std::uint32_t& resumeHandle) override {
        const int status = inner_.UserEnum(batch, entriesRead, totalEntries, resumeHandle);
        largestBatch = std::max<std::size_t>(largestBatch, batch ? batch->size() : 0);
        ++batches;
        return status;
    }
    int UserGetInfo(std::string_view login, TUserInfo3& info) override {
        return inner_.UserGetInfo(login, info);
    }
    int UserSetInfo(std::string_view login, const TUserInfo3& info) override {
        return inner_.UserSetInfo(login, info);
    }
    std::size_t largestBatch = 0;
    int batches = 0;

private:
    TAccountDatabase& inner_;
};

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool EnsureBenchAccounts(const std::string& folder) {
    std::unique_ptr<TAccountDatabase> database;
    TDirectoryOptions options = Options();
    options.BaseDn = Dc["BASE_DN"];
    if (OpenAccountDatabase(options, database) != 0) {
        std::fprintf(stderr, "cannot reach the DC\n");
        return false;
    }
    TUserInfo3 info;
    if (database->UserGetInfo("bench19999", info) == 0) {
        return true;
    }
    // One LDIF text, loaded in slices of 500 entries: ldbadd takes each file
    // in one transaction, whose cost grows with the square of its size.
    constexpr int Slice = 500;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (int first = -1; first < AccountCount && status == 0; first += Slice) {
        const std::string ldif = folder + "/bench-accounts.ldif";
        {
            std::ofstream out(ldif, std::ios::trunc);
            if (first < 0) {
                out << "dn: " << BenchBase() << "\nobjectClass: organizationalUnit\n\n";
                first = 0;
            }
            char line[512];
            for (int i = first; i < first + Slice && i < AccountCount; ++i) {
                std::snprintf(line, sizeof line,
                              "dn: CN=bench%05d,%s\nobjectClass: user\nsAMAccountName: bench%05d\n"
                              "userAccountControl: 512\ndisplayName: BENCH%05d Jean Marc\n"
                              "comment: KOVA;a;b;c;d;e;10;f;%02d/01/2001;g;h\n\n",
                              i, BenchBase().c_str(), i, i, i % 28 + 1);
                out << line;
            }
        }
        const std::string command = "ldbadd --nosync -H '" + folder + "/private/sam.ldb' '" + ldif +
                                    "' >> '" + folder + "/bench-accounts.log' 2>&1";
        status = std::system(command.c_str());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "bulk load of %d accounts (ldbadd, %d per transaction): %.1f s, status %d\n",
                 AccountCount, Slice, seconds, status);
    return status == 0;
}

void BM_EnumerateKovaAccounts(benchmark::State& state) {
    const long peakBefore = PeakKilobytes();
    for (auto _ : state) {
        std::unique_ptr<TAccountDatabase> database;
        if (OpenAccountDatabase(Options(), database) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        TObservedDatabase observed(*database);
        const auto records = LoadAccountRecords(observed, [&](const std::string&, int code) {
            state.SkipWithError(("status " + std::to_string(code)).c_str());
        });
        state.counters["accounts"] = static_cast<double>(records.size());
        state.counters["batches"] = observed.batches;
        state.counters["largest_batch"] = static_cast<double>(observed.largestBatch);
    }
    state.counters["peak_rss_growth_kB"] = static_cast<double>(PeakKilobytes() - peakBefore);
}

void BM_LdapsearchPagedResults(benchmark::State& state) {
    const std::string command =
        "LDAPTLS_CACERT='" + Dc["CA_FILE"] + "' ldapsearch -ZZ -LLL -H '" + Dc["LDAP_URI"] +
        "' -x -D '" + Dc["ADMIN_DN"] + "' -y '" + Dc["PASSWORD_FILE"] + "' -b '" + BenchBase() +
        "' -E pr=1000/noprompt "
        "'(&(objectClass=user)(userAccountControl:1.2.840.113556.1.4.803:=512))' "
        "sAMAccountName displayName comment description userAccountControl > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ldapsearch failed");
        }
    }
}

// The two ways to the DC that the writes are measured over.
std::string UriOf(int which) {
    return which == 0 ? Dc["LDAPI_URI"] : Dc["LDAP_URI"];
}
const char* UriName(int which) {
    return which == 0 ? "ldapi" : "StartTLS";
}

TDirectoryOptions WriteOptions(int which) {
    TDirectoryOptions options = Options();
    options.Directory = UriOf(which);
    if (which == 0) {
        options.TlsCaFile.clear();
    }
    return options;
}

// Each round writes every account, the given names alternately in capitals.
std::string GivenNamesOfRound(int round) {
    return round % 2 == 0 ? "Jean Marc" : "JEAN MARC";
}

std::string Login(int i) {
    char login[16];
    std::snprintf(login, sizeof login, "bench%05d", i);
    return login;
}
std::string Surname(int i) {
    char surname[16];
    std::snprintf(surname, sizeof surname, "BENCH%05d", i);
    return surname;
}

int WriteRound = 0;

// The window's and the batch run's path: ApplyChanges over pending rows,
// the accounts read in a few searches, several modifies in flight.
// Arguments: the way (0 ldapi, 1 StartTLS) and the modifies in flight.
void BM_ApplyCorrections(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    std::unique_ptr<TAccountDatabase> database;
    if (OpenAccountDatabase(WriteOptions(which), database) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    dynamic_cast<TLdapAccountDatabase&>(*database).SetWritesInFlight(
        static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string current = GivenNamesOfRound(WriteRound);
        const std::string next = GivenNamesOfRound(++WriteRound);
        TScriptedUserInterface ui;
        TWorkState work(ui);
        for (int i = 0; i < CorrectionCount; ++i) {
            work.AddAccount(Login(i), Surname(i), current, "");
            work.PairImportedPerson(Surname(i), next, "");
        }
        state.ResumeTiming();
        ApplyChanges(work, ui, TWriteTarget{database.get()});
        if (work.HasPendingChanges()) {
            state.SkipWithError(ui.Messages.front().c_str());
            return;
        }
    }
    state.SetLabel(UriName(which));
    state.counters["corrections"] = CorrectionCount;
    state.counters["in_flight"] = static_cast<double>(state.range(1));
}

// The same run with and without its journal (a record flushed to disk before
// each group of modifies is sent, and one for each outcome): what the way
// back costs. Arguments: the way (0 ldapi, 1 StartTLS) and 1 for the journal.
void BM_ApplyCorrectionsJournaled(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const bool journaled = state.range(1) != 0;
    std::unique_ptr<TAccountDatabase> database;
    if (OpenAccountDatabase(WriteOptions(which), database) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string journalPath =
        std::string(std::getenv("CONCORDIX_TEST_DC")) + "/bench-journal.jsonl";
    for (auto _ : state) {
        state.PauseTiming();
        const std::string current = GivenNamesOfRound(WriteRound);
        const std::string next = GivenNamesOfRound(++WriteRound);
        TScriptedUserInterface ui;
        TWorkState work(ui);
        for (int i = 0; i < CorrectionCount; ++i) {
            work.AddAccount(Login(i), Surname(i), current, "");
            work.PairImportedPerson(Surname(i), next, "");
        }
        std::remove(journalPath.c_str());
        TWriteJournal journal(journalPath, UriOf(which), BenchBase());
        state.ResumeTiming();
        ApplyChanges(work, ui, TWriteTarget{database.get(), 0, journaled ? &journal : nullptr});
        if (work.HasPendingChanges()) {
            state.SkipWithError(ui.Messages.front().c_str());
            return;
        }
    }
    state.SetLabel(std::string(UriName(which)) + (journaled ? ", journal" : ", sans journal"));
    state.counters["corrections"] = CorrectionCount;
}

// The reference: ldapmodify applying the same modifications (delete the old
// value, add the new one, for the full name and the comment) sequentially
// over the same URI.
void BM_LdapmodifySequential(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    std::unique_ptr<TAccountDatabase> database;
    if (OpenAccountDatabase(WriteOptions(which), database) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string changes =
        std::string(std::getenv("CONCORDIX_TEST_DC")) + "/bench-modify.ldif";
    std::string command = "ldapmodify -H '" + UriOf(which) + "' -x -D '" + Dc["ADMIN_DN"] +
                          "' -y '" + Dc["PASSWORD_FILE"] + "' -f '" + changes + "' > /dev/null";
    if (which == 1) {
        command = "LDAPTLS_CACERT='" + Dc["CA_FILE"] + "' ldapmodify -ZZ -H '" + UriOf(which) +
                  "' -x -D '" + Dc["ADMIN_DN"] + "' -y '" + Dc["PASSWORD_FILE"] + "' -f '" +
                  changes + "' > /dev/null";
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string next = GivenNamesOfRound(++WriteRound);
        std::vector<std::string> logins;
        for (int i = 0; i < CorrectionCount; ++i) {
            logins.push_back(Login(i));
        }
        std::vector<TUserInfo3> infos;
        std::vector<int> statuses;
        database->UserGetInfos(logins, infos, statuses);
        {
            std::ofstream out(changes, std::ios::trunc);
            for (int i = 0; i < CorrectionCount; ++i) {
                TUserInfo3 corrected = infos[static_cast<std::size_t>(i)];
                CorrectAccountRecord(corrected, Surname(i), next);
                out << "dn: " << corrected.Read.Key << "\nchangetype: modify\n"
                    << "delete: displayName\ndisplayName: " << *corrected.Read.FullName << "\n-\n"
                    << "add: displayName\ndisplayName: " << *corrected.FullName << "\n-\n"
                    << "delete: comment\ncomment: " << *corrected.Read.UsrComment << "\n-\n"
                    << "add: comment\ncomment: " << *corrected.UsrComment << "\n-\n\n";
            }
        }
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ldapmodify failed");
            return;
        }
    }
    state.SetLabel(UriName(which));
    state.counters["corrections"] = CorrectionCount;
}

// Three rounds each, taking turns, so that neither profits alone from the
// server's warm cache.
BENCHMARK(BM_LdapsearchPagedResults)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnumerateKovaAccounts)->Iterations(3)->Unit(benchmark::kMillisecond);
// The reference and the pipelined run take turns on each way, so that both
// meet the same server and the same load.
const bool TakingTurns = [] {
    for (const int way : {0, 1}) {
        benchmark::RegisterBenchmark("BM_LdapmodifySequential", BM_LdapmodifySequential)
            ->ArgName("way")
            ->Arg(way)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ApplyCorrections", BM_ApplyCorrections)
            ->ArgNames({"way", "in_flight"})
            ->Args({way, 8})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// With and without the journal, taking turns on each way.
BENCHMARK(BM_ApplyCorrectionsJournaled)
    ->ArgNames({"way", "journal"})
    ->ArgsProduct({{0, 1}, {0, 1, 0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("CONCORDIX_TEST_DC");
    if (folder == nullptr || *folder == '\0') {
        std::fprintf(stderr, "CONCORDIX_TEST_DC is not set: run this beside the DC with "
                             "scripts/with-samba-dc.sh\n");
        return 1;
    }
    std::ifstream env(std::string(folder) + "/dc.env");
    for (std::string line; std::getline(env, line);) {
        const std::size_t equal = line.find('=');
        if (equal != std::string::npos) {
            Dc[line.substr(0, equal)] = line.substr(equal + 1);
        }
    }
    std::ifstream(Dc["PASSWORD_FILE"]) >> Password;
    if (!EnsureBenchAccounts(folder)) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
