// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reconcile/BirthDates.h"
#include "reconcile/Rows.h"

// Near-name ranking: for a person of the not-found list, the free accounts
// whose names and birth date come close enough to be worth a question.
//
// Names are compared in their simplified form: NameToUpperAscii with the
// comparison options (accents folded, upper case, single spaces), cut into
// tokens, the runs of letters and digits (spaces, hyphens, apostrophes,
// periods and underscores separate them). The compact form is the tokens
// joined without separators.
//
// Two tokens (or two compact forms) are close when their Damerau-Levenshtein
// distance d (an adjacent transposition counts as one edit) is at most one
// edit per four letters of the longer one (4 d <= length); their closeness is
// then 1 - d/5 (1, 0.8, 0.6, ...), and 0 otherwise.
//
// The similarity of two names, from 0 to 1, is the best of:
//   - the closeness of their compact forms (a typo, a space or hyphen more);
//   - the token match: each token paired with its closest unused token of the
//     other name, the closeness summed and divided by the larger token count
//     (tokens in another order, a typo in one part of a compound name);
//   - 0.8 when the name with fewer tokens has every one of them, exactly, in
//     the other (a second surname or a given name added or dropped).
// An empty name has similarity 0. A name that is the other misread (UTF-8
// bytes read as Windows-1252) has similarity -1: it is the same name in a
// file opened in the wrong encoding, and proposing it would write the
// misreading into the directory; then even equal other names and date stay
// below 50 (45 - 30 + 25 = 40, or -45 + 30 + 25 = 10).
//
// The birth dates (trimmed, compared as texts) count 1 when equal, 0.5 when
// they differ by one digit at one place or by day and month swapped (the first
// two runs of digits exchanged), 0 otherwise or when either is empty.
//
//   score = round(45 x given names + 30 x surname + 25 x birth date), 0 to 100
//
// A candidate is proposed from NearNameThreshold (65) up: the given names must
// agree and one more thing must too. Same given names and the same date (a
// married name) give 70; same given names and a surname one typo away, or a
// compound surname with one part kept, 69 whatever the dates; same names and
// a date one digit away 88. Given names alone give 45, a surname alone 30,
// the same surname and date with other given names (twins) 55, same given
// names and a date one digit away 58: none is proposed.
//
// Blocking: a pair at 65 or more has a birth date within reach (equal, one
// digit away, or day and month swapped) or a surname token or compact form at
// most one edit from one of the account's (otherwise the surname counts at
// most 0.6 and the score at most 45 + 18 = 63). The ranking looks up exactly
// those keys, the one-edit neighbours through the one-deletion variants that
// two such tokens always share, and so proposes what comparing every pair
// proposes.
inline constexpr int NearNameThreshold = 65;

// The optimal-string-alignment Damerau-Levenshtein distance: insertions,
// deletions, substitutions and adjacent transpositions, each one edit.
int EditDistance(std::string_view a, std::string_view b);

struct TNameTokens {
    std::vector<std::string> Tokens;
    std::string Compact;
    // The letters and digits each token holds, one bit each: a quick bound
    // on the distance between two of them.
    std::vector<std::uint64_t> TokenLetters;
    std::uint64_t CompactLetters = 0;
    // Each token's French phonetic key (PhoneticKey).
    std::vector<std::string> Phonetic;
    // The compact form of the name as it was written, when its bytes are UTF-8
    // read as Windows-1252 ("ChloÃ©" for "Chloé"); empty otherwise.
    std::string Misread;
};
TNameTokens NameTokens(std::string_view name);

// One side of a comparison: both names as tokens, the birth date trimmed.
struct TNearNameForm {
    TNameTokens Surname;
    TNameTokens GivenNames;
    std::string BirthDate;
};
TNearNameForm NearNameForm(std::string_view surname, std::string_view givenNames,
                           std::string_view birthDate);

// A token's sound for a French reader: runs of vowels (Y and W among them)
// as one mark, silent H and a final E after a consonant dropped, PH as F,
// CH and SH as S, DJ as J, C and G soft before E, I, Y, QU as K, doubled
// letters once. Empty when fewer than two consonants are left: short names
// are told apart by their letters only.
std::string PhoneticKey(std::string_view token);

double NameSimilarity(const TNameTokens& a, const TNameTokens& b);
// The same, given names that sound alike counting as one edit apart.
double GivenNamesSimilarity(const TNameTokens& a, const TNameTokens& b);
int NearNameScore(const TNearNameForm& person, const TNearNameForm& account);

struct TNearCandidate {
    int Row;   // in the account list
    int Score; // NearNameThreshold to 100
    bool operator==(const TNearCandidate&) const = default;
};

// One person's candidates of one score, as the assignment below weighs them:
// one row, or a run of rows of the same names whose dates count for nothing
// (the rows of one date length other than the person's, or all of them when
// the person has no date), every one of them at that score. Of a run, the
// person can only take the first row in display order that is left: a run
// stands for all its rows without naming each (a thousand homonyms are a
// thousand proposals each otherwise).
struct TNearProposal {
    int Score;
    std::size_t Person; // in the person list
    int Row;            // in the account list; -1 for a run
    int Run = -1;       // in TNearProposals::Runs
};

struct TNearProposals {
    // Best score first, then person by person.
    std::vector<TNearProposal> List;
    // The rows of run i are RunRows[Runs[i].first] to RunRows[Runs[i].second - 1],
    // in display order.
    std::vector<int> RunRows;
    std::vector<std::pair<int, int>> Runs;
};

// The candidates among the free rows of an account list, as it stands when
// the ranking is made (the rows must not move while it is used). Candidates
// come best first, then in display order. Not for two threads at once.
class TNearNameRanking {
public:
    explicit TNearNameRanking(const std::vector<TAccountRow>& accounts);

    // Through the blocking keys.
    std::vector<TNearCandidate> Candidates(const TNotFoundRow& person) const;
    // Every free row scored: the reference the blocked search must equal.
    std::vector<TNearCandidate> AllPairsCandidates(const TNotFoundRow& person) const;
    // The same candidates as proposals of the person numbered `index`, in no
    // particular order, the runs as runs; then the runs they name.
    void AddProposals(std::size_t index, const TNotFoundRow& person,
                      std::vector<TNearProposal>& proposals) const;
    void CopyRuns(TNearProposals& proposals) const;

private:
    // Names repeat: each distinct one is kept, compared and looked up once.
    struct TAccountForm {
        int Surname = -1;    // in Surnames
        int GivenNames = -1; // in GivenNames
        std::string BirthDate;
    };
    std::vector<TNameTokens> Surnames;
    // Free rows by surname, then by given names: rows of the same names are
    // judged by their names once. Each group's rows are cut into runs by the
    // length of their birth date, each run in display order: the rows whose
    // date can be compared with the person's come through the date keys
    // instead.
    struct TNamesGroup {
        int GivenNames;
        int FirstRun;
        int RunCount;
    };
    struct TRun {
        std::size_t DateLength;
        int Begin; // in RunRows
        int End;
    };
    std::vector<std::vector<TNamesGroup>> RowsBySurname;
    std::vector<TRun> Runs;
    std::vector<int> RunRows;
    std::vector<TNameTokens> GivenNames;
    std::vector<TAccountForm> Forms; // by row; only free rows are filled
    std::vector<int> FreeRows;
    // (key hash, surname), sorted: the surnames' tokens and compact forms
    // with their one-deletion variants. A collision only adds a candidate,
    // which the score then judges.
    std::vector<std::pair<std::uint64_t, int>> SurnameKeys;
    // The rows by the hash of their birth date, with their names, sorted:
    // the rows of a date are walked in one sweep, without reading each row.
    struct TDatedRow {
        std::uint64_t Hash;
        int Row;
        int Surname;
        int GivenNames;
        bool operator<(const TDatedRow& other) const {
            return Hash != other.Hash ? Hash < other.Hash : Row < other.Row;
        }
    };
    std::vector<TDatedRow> DateKeys;
    // Each date's rows in DateKeys, [Begin, End), in an open-addressing
    // table (a power of two, at most half full, End 0 when a slot is free):
    // found in one cache miss, where a search of the whole directory would
    // take one a halving.
    struct TDateRange {
        std::uint64_t Hash = 0;
        int Begin = 0;
        int End = 0;
    };
    std::vector<TDateRange> DateRanges;
    // One bit a date, in a table that stays in the cache: most of the dates
    // a person's could be mistyped into are in no row, and are told so here.
    std::vector<std::uint64_t> DateBits;
    const TDateRange* FindDate(std::uint64_t hash) const;

    // For the current person: the similarities already computed, and the
    // surnames and rows already looked at, marked with the person's stamp.
    struct TMemo {
        std::vector<std::uint32_t> Stamp;
        std::vector<double> Similarity;
    };
    mutable TMemo SurnameMemo;
    mutable TMemo GivenNamesMemo;
    mutable std::vector<std::uint32_t> SurnameVisited;
    mutable std::vector<std::uint32_t> RowVisited;
    mutable std::uint32_t Stamp = 0;

    double Similarity(TMemo& memo, const std::vector<TNameTokens>& names, int name,
                      const TNameTokens& personName) const;
    void MakeDateRanges();
    void MakeRuns(std::vector<std::vector<std::pair<std::size_t, int>>>& groupRows);
    void NewStamp() const;
    // The person's candidates: `onRow(row, score)` for each row whose date
    // is within reach, `onRun(run, score)` for each run of rows of the same
    // names whose dates count for nothing.
    template <class OnRow, class OnRun>
    void Walk(const TNotFoundRow& person, OnRow&& onRow, OnRun&& onRun) const;
};

// Every person's candidates among the free rows, best score first, then
// person by person (a person's candidates of one score in display order,
// a run standing for its rows).
TNearProposals NearNameProposals(const std::vector<TAccountRow>& accounts,
                                 const TPersonList& persons);

// The proposals taken in their order, each person getting its first
// proposal whose account no earlier proposal took: a person gets its best
// account that no better-scored person took, and an account goes to one
// person at most. Persons and rows flagged `out` take no part. For each
// person, its account ({-1, 0} when none).
std::vector<TNearCandidate> AssignNearNames(const TNearProposals& proposals,
                                            const std::vector<bool>& personsOut,
                                            const std::vector<bool>& rowsOut);

// For each person, the account suggested to it ({-1, 0} when none): the
// assignment above over all the persons and the free rows.
std::vector<TNearCandidate> BestCandidateEach(const std::vector<TAccountRow>& accounts,
                                              const TPersonList& persons);
