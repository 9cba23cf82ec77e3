// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// A person file imported end to end against 50 000 accounts: a 50 000-line
// CSV table and a 20 MB student XML export, from the file to the paired rows.
// The XML import is measured beside one parse of the same file, since the
// probe and the import share a single parse.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchNames.h"
#include "import/ImportDriver.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "text/NameText.h"
#include "xml/XMLParser.h"

namespace {

// Sets both the directory's size and the number of lines in the CSV table, since each account gets
// one person.
constexpr int AccountCount = 50'000;
constexpr std::size_t XmlSize = 20u << 20;

// Serves accounts and persons alike; Given2 stays empty for an account.
struct TPerson {
    std::string Surname, Given1, Given2, BirthDate;
};

// Accounts as KOVA wrote them (surnames without accents), and the persons of
// the files: mostly the same, some with an accent or another case, some with a
// second given name, 5 % unknown.
struct TData {
    // Both lists have the same length, and Persons[i] is derived from Accounts[i].
    std::vector<TPerson> Accounts;
    std::vector<TPerson> Persons;
};

// The seed is fixed and every random choice comes from one generator, so adding or removing a draw
// changes all the records after it.
TData MakeData() {
    std::mt19937 random(11);
    auto pick = [&random](const auto& list) {
        return std::string(list[random() % std::size(list)]);
    };
    TData data;
    for (int i = 0; i < AccountCount; ++i) {
        // Days stop at 28 so that any month accepts them, and the "/0" prefix gives two-digit
        // months. Draws leaving remainders 4, 2 and 3 make "5/03/2013". The i % 997 suffix spreads
        // the surnames, though it repeats every 997 accounts.
        TPerson account{pick(BenchSurnames) + std::to_string(i % 997), pick(BenchGivenNames), "",
                        std::to_string(1 + random() % 28) + "/0" +
                            std::to_string(1 + random() % 9) + "/20" +
                            std::to_string(10 + random() % 6)};
        // Copied before the account's surname is folded, so the person keeps the spelling of the
        // list.
        TPerson person = account;
        account.Surname = NameToUpperAscii(account.Surname, ImportSurnameOptions);
        const unsigned kind = random() % 100;
        // Cumulative bounds: 0-4 is unknown (5 %), 5-14 gets a second given name (10 %), 15-19 a
        // change of case (5 %), and the other 80 % stay as they are.
        if (kind < 5) {
            person.Surname = "INCONNU";
            person.Surname += std::to_string(i);
        } else if (kind < 15) {
            person.Given2 = pick(BenchGivenNames);
        } else if (kind < 20) {
            // Setting bit 0x20 lowers a capital: 'J' (0x4A) becomes 'j' (0x6A). The given name
            // must not be empty.
            person.Given1[0] = static_cast<char>(person.Given1[0] | 0x20);
        }
        data.Accounts.push_back(account);
        data.Persons.push_back(person);
    }
    return data;
}

// Built on the first call, then shared, so the accounts and both files describe the same people.
const TData& Data() {
    static const TData data = MakeData();
    return data;
}

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "concordix-import-bench";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

std::string CsvFile() {
    static const std::string path = [] {
        const std::string file = Folder() + "/eleves.csv";
        // Binary mode keeps a Windows runtime from turning the explicit "\r\n" into "\r\r\n".
        std::ofstream out(file, std::ios::binary);
        out << "NOM;PRENOM;Pr\xE9nom 2;Pr\xE9nom 3;NE(E) LE;DIV.\r\n";
        for (const TPerson& p : Data().Persons) {
            out << p.Surname << ';' << p.Given1 << ';' << p.Given2 << ";;" << p.BirthDate
                << ";3A\r\n";
        }
        return file;
    }();
    return path;
}

std::string XmlFile() {
    static const std::string path = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<BEE_ELEVES "
                          "VERSION=\"3.2\">\n  <PARAMETRES><UAJ>0000000X</UAJ></PARAMETRES>\n"
                          "  <DONNEES>\n    <ELEVES>\n";
        const auto& persons = Data().Persons;
        // The size is tested before each pupil, so the file ends slightly above 20 MiB. At about
        // 1.5 kB a pupil that makes some 14 000 records, fewer than the persons available; the
        // modulo would only matter for a larger XmlSize.
        for (std::size_t i = 0; xml.size() < XmlSize; ++i) {
            const TPerson& p = persons[i % persons.size()];
            xml += "      <ELEVE ELEVE_ID=\"" + std::to_string(i) + "\">\n";
            xml += "        <NOM_DE_FAMILLE>" + p.Surname + "</NOM_DE_FAMILLE>\n";
            xml += "        <PRENOM>" + p.Given1 + "</PRENOM>\n";
            xml += "        <PRENOM2>" + p.Given2 + "</PRENOM2>\n        <PRENOM3/>\n";
            xml += "        <DATE_NAISS>" + p.BirthDate + "</DATE_NAISS>\n";
            // These 35 filler fields take 1 265 bytes, most of each record.
            for (int field = 0; field < 35; ++field) {
                xml += "        <CHAMP" + std::to_string(field) + ">valeur " +
                       std::to_string(field) + "</CHAMP" + std::to_string(field) + ">\n";
            }
            xml += "        <DATE_SORTIE/>\n      </ELEVE>\n";
        }
        xml += "    </ELEVES>\n  </DONNEES>\n</BEE_ELEVES>\n";
        const std::string file = Folder() + "/ElevesSansAdresses.xml";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(file, std::ios::binary) << xml;
        return file;
    }();
    return path;
}

void LoadAccounts(TWorkState& state) {
    state.ReserveAccounts(AccountCount);
    int login = 0;
    for (const TPerson& a : Data().Accounts) {
        std::string name = "u";
        name += std::to_string(login++);
        state.AddAccount(std::move(name), a.Surname, a.Given1, a.BirthDate);
    }
}

// Each iteration loads a fresh state, because an import changes the one it works on. Only
// OpenPersonFile is timed.
void Import(benchmark::State& bench, const std::string& file) {
    for (auto _ : bench) {
        bench.PauseTiming();
        TScriptedUserInterface ui;
        auto state = std::make_unique<TWorkState>(ui);
        LoadAccounts(*state);
        bench.ResumeTiming();
        OpenPersonFile(*state, ui, TFileName::FromSystemPath(file));
        bench.PauseTiming();
        // Any message shown to the user counts as a failed import.
        if (!ui.Messages.empty()) {
            bench.SkipWithError("the import failed");
        }
        bench.counters["not_found"] = static_cast<double>(state->NotFound().size());
        // Freed while the clock is stopped, so that destroying 50 000 accounts stays out of the
        // result.
        state.reset();
        bench.ResumeTiming();
    }
}

void BM_ImportCsv50000Lines(benchmark::State& bench) {
    // The file is generated while the argument is evaluated, before the timed loop starts.
    Import(bench, CsvFile());
}
BENCHMARK(BM_ImportCsv50000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportStudentXml20MB(benchmark::State& bench) {
    Import(bench, XmlFile());
}
BENCHMARK(BM_ImportStudentXml20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One parse of the same export, the unit of the XML import's cost.
void BM_ParseStudentXml20MB(benchmark::State& bench) {
    const std::string file = XmlFile();
    for (auto _ : bench) {
        // Declared inside the loop, so each parse starts from an empty document and its
        // destruction is timed too.
        TXMLDoc doc;
        std::string error;
        if (doc.LoadFromFile(TFileName::FromSystemPath(file), error) != 0) {
            bench.SkipWithError(error.c_str());
        }
    }
}
BENCHMARK(BM_ParseStudentXml20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
