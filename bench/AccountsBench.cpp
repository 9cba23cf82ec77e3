// The directory with 20 000 KOVA accounts: enumerating them against
// ldapsearch with paged results fetching the same attributes, and writing
// 2 000 corrections. Needs the throwaway DC, started by hand as root:
//   scripts/samba-dc.sh start /tmp/concordix-dc
//   CONCORDIX_TEST_DC=/tmp/concordix-dc build-release/bench/AccountsBench
//   scripts/samba-dc.sh stop /tmp/concordix-dc
// The accounts are added once, in bulk (one ldbadd of one LDIF file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/resource.h>

#include "accounts/AccountDirectory.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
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

void BM_WriteCorrections(benchmark::State& state) {
    std::unique_ptr<TAccountDatabase> database;
    if (OpenAccountDatabase(Options(), database) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    static int round = 0;
    for (auto _ : state) {
        // Each round changes every account, so that each set writes.
        const std::string givenNames =
            "Jean Marc" + std::string(static_cast<std::size_t>(++round % 2), 'X');
        char login[16];
        char surname[16];
        for (int i = 0; i < CorrectionCount; ++i) {
            std::snprintf(login, sizeof login, "bench%05d", i);
            std::snprintf(surname, sizeof surname, "BENCH%05d", i);
            std::string message;
            if (!WriteAccountCorrection(*database, login, surname, givenNames, message)) {
                state.SkipWithError(message.c_str());
                return;
            }
        }
    }
    state.counters["corrections"] = CorrectionCount;
}

BENCHMARK(BM_EnumerateKovaAccounts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LdapsearchPagedResults)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCorrections)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("CONCORDIX_TEST_DC");
    if (folder == nullptr || *folder == '\0') {
        std::fprintf(stderr, "CONCORDIX_TEST_DC is not set: start the DC with "
                             "scripts/samba-dc.sh start DIR first\n");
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
