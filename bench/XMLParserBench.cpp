// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Loading a 50 MB Sconet-like student export: our LoadFromFile plus freeing
// the tree, beside pugixml's DOM parse and libxml2's xmlReadMemory of the same
// bytes. PeakMemory reports the resident memory the load adds, as a multiple
// of the file size; it runs first, before the other parsers have touched the
// heap. The warm cases parse again into memory a parse before used (our
// document loaded again, pugixml's heap); the fresh-process cases run one
// parse in a new process each (this program started again), timed by its
// CPU time, with its whole peak resident memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <pugixml.hpp>

#include "xml/XMLParser.h"

namespace {

// A floor, not the exact size: 50 << 20 is 52,428,800 bytes, and MakeExport stops adding students
// only once the text has reached it.
constexpr std::size_t FileSize = 50u << 20;

// ISO-8859-15 bytes: E8 è, E9 é, EB ë, E7 ç, BD œ, BC Œ, C9 É.
const char* const Surnames[] = {"MARTIN",
                                "BERNARD",
                                "LEF\xC8VRE",
                                "DUBOIS",
                                "MOREAU",
                                "GU\xC9RIN",
                                "FRAN\xC7OIS",
                                "NO\xCBL",
                                "R\xC9MY",
                                "C\xBC"
                                "UR",
                                "PETIT",
                                "DURAND",
                                "LEROY",
                                "GARCIA",
                                "BONNET",
                                "FAURE"};
// A hex escape takes in each hex digit after it, so the "a" that follows \xE9 must stand in a
// literal of its own: \xE9a would read as one escape too large for a char.
const char* const GivenNames[] = {"Jean",
                                  "Marie",
                                  "H\xE9l\xE8ne",
                                  "C\xE9line",
                                  "J\xE9r\xF4me",
                                  "\xC9lodie",
                                  "Zo\xE9",
                                  "L\xE9"
                                  "a",
                                  "Ma\xEBl",
                                  "Hugo",
                                  "Chlo\xE9",
                                  "Fran\xE7ois",
                                  "Lucas",
                                  "In\xE8s",
                                  "No\xEBmie"};

// The value goes in unescaped, so callers pass text that is already valid XML, as COMMENTAIRE does
// with its &amp;. An empty value still gives a start and an end tag.
std::string Field(const char* name, const std::string& value) {
    return std::string("        <") + name + ">" + value + "</" + name + ">\n";
}

// Every random value is drawn from one engine with a fixed seed, so adding, removing or moving a
// field that draws shifts the values of all the fields after it and changes the measured input.
std::string MakeExport() {
    std::mt19937 random(7);
    // The list must arrive as an array, by reference: sizeof would give a wrong count for a
    // pointer.
    auto pick = [&](const auto& list) {
        return std::string(list[random() % (sizeof(list) / sizeof(list[0]))]);
    };
    // Appends the digits to the prefix in `out`, so the count leaves the prefix out: digits(8,
    // "06") gives ten characters.
    auto digits = [&](int count, std::string out = "") {
        for (int i = 0; i < count; ++i) {
            out += static_cast<char>('0' + random() % 10);
        }
        return out;
    };
    // Days run from 10 to 27 and months from 1 to 9 behind a fixed "/0", so each date exists and
    // has ten characters without padding. The year is one of six: date(2006) gives 2006 to 2011.
    auto date = [&](int yearFrom) {
        std::string out = std::to_string(10 + random() % 18);
        out.append("/0").append(std::to_string(1 + random() % 9)).append("/");
        return out.append(std::to_string(yearFrom + random() % 6));
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
                      "<BEE_ELEVES VERSION=\"3.2\">\n  <PARAMETRES>\n"
                      "    <UAJ>0123456X</UAJ>\n    <ANNEE_SCOLAIRE>2023</ANNEE_SCOLAIRE>\n"
                      "    <DATE_EXPORT>01/09/2023</DATE_EXPORT>\n"
                      "    <HORODATAGE>01/09/2023 10:12:00</HORODATAGE>\n  </PARAMETRES>\n"
                      "  <DONNEES>\n    <ELEVES>\n";
    // The last student starts below FileSize and ends beyond it; the extra 4096 bytes hold that
    // student and the closing tags, so the text isn't reallocated as it grows.
    xml.reserve(FileSize + 4096);
    // The size is tested between students, so no student is cut short and the document stays well
    // formed.
    for (int id = 100000; xml.size() < FileSize; ++id) {
        const std::string number = std::to_string(id);
        xml += "      <ELEVE ELEVE_ID=\"" + number + "\" ELENOET=\"" + digits(5) + "\">\n";
        xml += Field("ID_NATIONAL", digits(9) + "AB");
        xml += Field("ELENOET", digits(5));
        xml += Field("ID_ELEVE_ETAB", number);
        xml += Field("NOM_DE_FAMILLE", pick(Surnames));
        xml += Field("NOM_USAGE", pick(Surnames));
        xml += Field("PRENOM", pick(GivenNames));
        xml += Field("PRENOM2", pick(GivenNames));
        xml += Field("PRENOM3", random() % 4 == 0 ? pick(GivenNames) : "");
        xml += Field("DATE_NAISS", date(2006));
        xml += Field("DOUBLEMENT", "N");
        xml += Field("DATE_SORTIE", random() % 20 == 0 ? date(2022) : "");
        xml += Field("CODE_REGIME", std::to_string(random() % 3));
        xml += Field("DATE_ENTREE", date(2018));
        xml += Field("CODE_MOTIF_SORTIE", "");
        xml += Field("CODE_SEXE", std::to_string(1 + random() % 2));
        xml += Field("CODE_PAYS", "100");
        xml += Field("CODE_PAYS_NAT", "100");
        xml += Field("VILLE_NAISS", "PARIS");
        xml += Field("CODE_DEPARTEMENT_NAISS", digits(2, "0"));
        xml += Field("CODE_COMMUNE_INSEE_NAISS", digits(5));
        xml += Field("CODE_PROVENANCE", "1");
        xml += Field("SIGLE", "");
        xml += Field("CODE_STATUT", "ST");
        xml += Field("ADHESION_TRANSPORT", "0");
        xml += Field("CODE_MEF", digits(4, "1001000"));
        xml += Field("CODE_MODALITE_ELECT", "S");
        xml += Field("CODE_OPTION", digits(6));
        xml += Field("CODE_STRUCTURE", digits(1) + "A");
        xml += Field("TYPE_STRUCTURE", "D");
        xml += Field("CODE_RNE", "0123456X");
        xml += Field("SCOLARITE_AN_DERNIER", "");
        xml += Field("CODE_MEF_AN_DERNIER", digits(4, "1001000"));
        xml += Field("DATE_DEB_SCOLARITE", date(2018));
        xml += Field("CODE_TYPE_ETAB", "COLLEGE");
        xml += Field("ACCEPTE_SMS", "0");
        xml += Field("TEL_PORTABLE", digits(8, "06"));
        xml += Field("MEL", "eleve" + number + "@example.fr");
        xml += Field("CODE_ENSEIGNEMENT", "I");
        xml += Field("COMMENTAIRE", "Cr\xE9\xE9 le 01/09/2023 &amp; mis \xE0 jour");
        xml += Field("CODE_DIVISION", digits(1) + digits(1, "E"));
        xml += "      </ELEVE>\n";
    }
    xml += "    </ELEVES>\n  </DONNEES>\n</BEE_ELEVES>\n";
    return xml;
}

// Holds the export twice, in memory for the parsers that take a buffer and on disk for those that
// take a path. The members are initialised before the constructor's body, which writes `bytes` to
// `path`; the temporary stream closes at the end of that statement, so the file is complete when
// the constructor returns. The process id in the name keeps runs at the same time apart.
struct ExportFile {
    std::string bytes = MakeExport();
    std::string path = (std::filesystem::temp_directory_path() /
                        ("concordix-bench-" + std::to_string(getpid()) + ".xml"))
                           .string();
    ExportFile() { std::ofstream(path, std::ios::binary) << bytes; }
    ~ExportFile() { std::remove(path.c_str()); }
};

// Built at the first call, which each benchmark makes before its timed loop, so making the export
// isn't timed. A --parse-once process doesn't call this, and its peak memory is free of the 50 MB
// text.
const ExportFile& Export() {
    static const ExportFile file;
    return file;
}

// The document is destroyed on return, so callers time the freeing of the tree too. A failed load
// ends the program, since its time would mean nothing.
void LoadOnce(const std::string& path) {
    TXMLDoc doc;
    std::string message;
    if (doc.LoadFromFile(TFileName::FromSystemPath(path), message) != 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::abort();
    }
    benchmark::DoNotOptimize(doc.Nodes().Count());
}

// Compares whole words, so the key needs its colon, as in "VmRSS:"; the number is the word after
// it. Returns 0 when the key isn't found.
long ProcStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

void BM_PeakMemory(benchmark::State& state) {
    const ExportFile& file = Export();
    double ratio = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
        // Read after the reset and with the export already in memory, so the difference leaves out
        // the text held by Export(). A rise of 153,600 kB over a file of 52,428,800 bytes gives a
        // ratio of 3.
        const long before = ProcStatusKb("VmRSS:");
        LoadOnce(file.path);
        const long peak = ProcStatusKb("VmHWM:");
        ratio =
            static_cast<double>(peak - before) * 1024.0 / static_cast<double>(file.bytes.size());
    }
    state.counters["PeakPerFileSize"] = ratio;
}

// Reading the file from disk is part of this time, while the pugixml and libxml2 cases start from
// bytes in memory.
void BM_LoadFromFile(benchmark::State& state) {
    const ExportFile& file = Export();
    for (auto _ : state) {
        LoadOnce(file.path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}

// The same document loaded again and again: its memory is reused.
void BM_LoadFromFileWarm(benchmark::State& state) {
    const ExportFile& file = Export();
    // Outside the loop, so the memory survives from one load to the next and the final freeing
    // isn't timed.
    TXMLDoc doc;
    for (auto _ : state) {
        std::string message;
        if (doc.LoadFromFile(TFileName::FromSystemPath(file.path), message) != 0) {
            state.SkipWithError(message.c_str());
            return;
        }
        benchmark::DoNotOptimize(doc.Nodes().Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}

// One parse in a process of its own: "ours" or "pugixml" of the file. The
// process writes its own peak (kB) on its standard output: the system's
// account of a child started from this large process would count the
// parent's memory, which the child had until it ran the program again.
int ParseOnce(const std::string& parser, const std::string& path) {
    bool parsed = true;
    if (parser == "ours") {
        LoadOnce(path);
    } else {
        pugi::xml_document doc;
        parsed = static_cast<bool>(doc.load_file(path.c_str()));
    }
    // The pugixml document is already gone here, but VmHWM is a high-water mark and still counts
    // it. The number is printed even after a failed parse; the parent relies on the exit status.
    std::printf("%ld\n", ProcStatusKb("VmHWM:"));
    return parsed ? 0 : 1;
}

// Set by main before the benchmarks run. execl uses it as a path, without searching PATH.
std::string Self;

// Starts this program again with --parse-once, reads the child's peak from a pipe, then waits for
// it and takes its CPU time as the iteration's time. `parser` reaches ParseOnce unchanged.
void BM_FreshProcess(benchmark::State& state, const char* parser) {
    const ExportFile& file = Export();
    double peakMiB = 0;
    for (auto _ : state) {
        int output[2];
        if (pipe(output) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execl(Self.c_str(), Self.c_str(), "--parse-once", parser, file.path.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the destructors of static objects; a plain
            // exit would run the copied ExportFile's and delete the file the parent still needs.
            _exit(127);
        }
        // With the parent's write end closed, the read below ends when the child dies without
        // printing, instead of blocking.
        close(output[1]);
        char peak[32] = {};
        // One byte is held back, so the zero-filled buffer stays terminated for strtod.
        const ssize_t got = read(output[0], peak, sizeof peak - 1);
        close(output[0]);
        int status = 0;
        struct rusage usage {};
        // wait4 stands first so that the child is reaped whatever the read gave. An abort in
        // LoadOnce shows as not WIFEXITED, a failed pugixml parse as status 1, a failed execl as
        // 127.
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || got <= 0 ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the parse failed");
            return;
        }
        // User plus system time, in seconds: 0.20 s and 0.05 s give 0.25. It covers the child's
        // start-up as well as the parse.
        state.SetIterationTime(
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
        // From kB to MiB: 204,800 gives 200, or about 4 bytes per file byte below. The counters
        // keep the last iteration's value.
        peakMiB = std::strtod(peak, nullptr) / 1024;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
    state.counters["peak_MiB"] = peakMiB;
    state.counters["peak_per_file_byte"] =
        peakMiB * (1 << 20) / static_cast<double>(file.bytes.size());
}

// The document lives inside the loop, so its freeing is timed, as in LoadOnce.
void BM_Pugixml(benchmark::State& state) {
    const ExportFile& file = Export();
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto result = doc.load_buffer(file.bytes.data(), file.bytes.size());
        if (!result) {
            std::abort();
        }
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}

void BM_Libxml2(benchmark::State& state) {
    const ExportFile& file = Export();
    for (auto _ : state) {
        // The length parameter is an int, which bounds how far FileSize can grow. With no encoding
        // given, libxml2 follows the XML declaration.
        xmlDocPtr doc = xmlReadMemory(file.bytes.data(), static_cast<int>(file.bytes.size()),
                                      "export.xml", nullptr, XML_PARSE_NONET);
        if (doc == nullptr) {
            std::abort();
        }
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}

// One element with a great many attributes: the duplicate check stays linear.
void BM_ManyAttributes(benchmark::State& state) {
    // Builds <a a0='0' a1='1' .../>: all names differ, so the duplicate check has to go through
    // every attribute.
    std::string bytes = "<a";
    for (int i = 0; i < state.range(0); ++i) {
        bytes += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    }
    bytes += "/>";
    for (auto _ : state) {
        TXMLDoc doc;
        std::string message;
        if (doc.LoadFromBytes(bytes, message) != 0) {
            state.SkipWithError(message.c_str());
        }
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

} // namespace

// Two sizes, one twice the other: linear work shows as about twice the time, quadratic work as
// about four times.
BENCHMARK(BM_ManyAttributes)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
// A single iteration, since a second would start from a heap the first had already grown.
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFileWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2)->Unit(benchmark::kMillisecond);
// Manual time reports what SetIterationTime was given; the default clocks would measure the
// parent, which mostly waits.
BENCHMARK_CAPTURE(BM_FreshProcess, ours, "ours")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshProcess, pugixml, "pugixml")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Tested before the benchmark library starts, so the child's standard output holds just its
    // peak. The four arguments match the execl call in BM_FreshProcess.
    if (argc == 4 && std::string(argv[1]) == "--parse-once") {
        return ParseOnce(argv[2], argv[3]);
    }
    Self = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
