// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The memory an import takes: a 200 MB CSV table and a 200 MB student XML
// export (CONCORDIX_BENCH_MB to change the size), each imported once in a
// child process of its own, which reports the growth of its peak resident
// memory over its resident memory before the import. The target is a peak
// under 5 times the file's size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "import/ImportDriver.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"

namespace {

// In bytes: the shift by 20 turns megabytes into bytes, so the default 200 gives 209,715,200. Text
// that is no number reads as 0, and the files then hold no person.
std::size_t FileSize() {
    const char* megabytes = std::getenv("CONCORDIX_BENCH_MB");
    return (megabytes != nullptr ? std::strtoul(megabytes, nullptr, 10) : 200) << 20;
}

// Created on first use; a folder that is already there is no error. The path is fixed, so two runs
// at once would share the same files.
std::string Folder() {
    const auto path = std::filesystem::temp_directory_path() / "concordix-memory-bench";
    std::filesystem::create_directories(path);
    return path.string();
}

const char* const Surnames[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT", "RICHARD",
                                "PETIT",  "DURAND",  "LEROY",  "MOREAU", "SIMON",  "LAURENT"};
const char* const GivenNames[] = {"Jean", "Marie", "H\xE9l\xE8ne", "Luc",
                                  "Anne", "Paul",  "Chlo\xE9"};

// Written line by line, so that making the file takes no memory. Both are
// shaped like the demo files: short lines, small elements, many persons.
std::string CsvFile() {
    const std::string file = Folder() + "/personnes.csv";
    std::ofstream out(file, std::ios::binary);
    out << "NOM;PRENOM;Pr\xE9nom 2;Pr\xE9nom 3;NE(E) LE;DIV.\r\n";
    for (std::size_t i = 0; static_cast<std::size_t>(out.tellp()) < FileSize(); ++i) {
        out << Surnames[i % 12] << i % 9973 << ';' << GivenNames[i % 7] << ";;;" << 1 + i % 28
            << "/0" << 1 + i % 9 << "/20" << 10 + i % 6 << ";6A\r\n";
    }
    return file;
}

std::string XmlFile() {
    const std::string file = Folder() + "/ElevesSansAdresses.xml";
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<BEE_ELEVES VERSION=\"3.1\">\n"
           "  <PARAMETRES>\n    <UAJ>0000000X</UAJ>\n  </PARAMETRES>\n  <DONNEES>\n    <ELEVES>\n";
    for (std::size_t i = 0; static_cast<std::size_t>(out.tellp()) < FileSize(); ++i) {
        out << "      <ELEVE ELEVE_ID=\"" << 1000 + i << "\" ELENOET=\"" << 5000 + i << "\">\n"
            << "        <NOM_DE_FAMILLE>" << Surnames[i % 12] << i % 9973 << "</NOM_DE_FAMILLE>\n"
            << "        <PRENOM>" << GivenNames[i % 7] << "</PRENOM>\n"
            << "        <DATE_NAISS>" << 1 + i % 28 << "/0" << 1 + i % 9 << "/20" << 10 + i % 6
            << "</DATE_NAISS>\n        <DATE_SORTIE/>\n      </ELEVE>\n";
    }
    out << "    </ELEVES>\n  </DONNEES>\n</BEE_ELEVES>\n";
    // The stream is closed on return, so the file is complete on disk before MeasureImport asks
    // for its size.
    return file;
}

// A field of /proc/self/status, in kilobytes.
long StatusKilobytes(const char* field) {
    // The field is given with its colon and must start the line. strtol skips the blanks after it
    // and stops at the unit: "VmRSS:   1234 kB" gives 1234. Without such a line the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
        }
    }
    return -1;
}

void MeasureImport(benchmark::State& bench, const std::string& file) {
    const double fileMb = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
    for (auto _ : bench) {
        int channel[2];
        if (pipe(channel) != 0) {
            bench.SkipWithError("pipe");
            return;
        }
        // The peak of a process does not fall back when memory is freed, so an import made in the
        // parent would weigh on the next measure.
        const pid_t child = fork();
        if (child == 0) {
            // Read before the work state exists, so that its memory counts as part of the import.
            const long before = StatusKilobytes("VmRSS:");
            TScriptedUserInterface ui;
            TWorkState state(ui);
            OpenPersonFile(state, ui, TFileName::FromSystemPath(file));
            // Braces evaluate from left to right, after the import, so VmHWM holds its peak. A
            // message shown to the user counts as a failure and sends -1 instead of the number of
            // persons not found.
            long result[3] = {
                before, StatusKilobytes("VmHWM:"),
                static_cast<long>(ui.Messages.empty() ? state.NotFound().size() : -1)};
            const ssize_t written = write(channel[1], result, sizeof result);
            // Not exit: the child must not flush the output buffers or run the exit handlers it
            // inherited from the parent.
            _exit(written == sizeof result ? 0 : 1);
        }
        // Must come before the read: while the parent holds a write end, a child that dies without
        // writing would leave the read waiting forever.
        close(channel[1]);
        long result[3] = {0, 0, 0};
        const ssize_t got = read(channel[0], result, sizeof result);
        close(channel[0]);
        waitpid(child, nullptr, 0);
        // A child that died, or a fork that failed, gives a read of 0 bytes and ends here too.
        if (got != sizeof result || result[2] < 0) {
            bench.SkipWithError("the import failed");
            return;
        }
        // From kilobytes to megabytes: 10,240 before and a peak of 522,240 give 500 MB, or 2.5
        // times a file of 200 MB.
        const double peakMb = static_cast<double>(result[1] - result[0]) / 1024;
        bench.counters["file_MB"] = fileMb;
        bench.counters["peak_MB"] = peakMb;
        bench.counters["peak_per_file"] = peakMb / fileMb;
        bench.counters["persons"] = static_cast<double>(result[2]);
    }
}

void BM_ImportCsvPeakMemory(benchmark::State& bench) {
    const std::string file = CsvFile();
    MeasureImport(bench, file);
    std::filesystem::remove(file);
}
// Real time, because the import runs in the child, whose processor time is not the parent's.
BENCHMARK(BM_ImportCsvPeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ImportStudentXmlPeakMemory(benchmark::State& bench) {
    const std::string file = XmlFile();
    MeasureImport(bench, file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_ImportStudentXmlPeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
