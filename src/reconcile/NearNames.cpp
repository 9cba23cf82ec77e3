// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/NearNames.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <utility>

#include "reconcile/BirthDates.h"
#include "text/NameText.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The distance when it is at most `limit`, otherwise limit + 1. The three
// rows are reused: no allocation once they are long enough.
int EditDistanceWithin(std::string_view a, std::string_view b, int limit) {
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    if (std::abs(la - lb) > limit) {
        return limit + 1;
    }
    thread_local std::vector<int> rows[3];
    for (std::vector<int>& row : rows) {
        if (row.size() < b.size() + 1) {
            row.resize(b.size() + 1);
        }
    }
    int* beforePrevious = rows[0].data();
    int* previous = rows[1].data();
    int* current = rows[2].data();
    for (int j = 0; j <= lb; ++j) {
        previous[j] = j;
    }
    for (int i = 1; i <= la; ++i) {
        current[0] = i;
        int rowMinimum = i;
        for (int j = 1; j <= lb; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, beforePrevious[j - 2] + 1);
            }
            current[j] = best;
            rowMinimum = std::min(rowMinimum, best);
        }
        // A row's minimum never decreases from one row to the next.
        if (rowMinimum > limit) {
            return limit + 1;
        }
        std::swap(beforePrevious, previous);
        std::swap(previous, current);
    }
    return std::min(previous[lb], limit + 1);
}

std::uint64_t LetterBit(char c) {
    return std::uint64_t{1} << (IsDigit(c) ? 26 + (c - '0') : c - 'A');
}

std::uint64_t LettersOf(std::string_view text) {
    std::uint64_t letters = 0;
    for (const char c : text) {
        letters |= LetterBit(c);
    }
    return letters;
}

// 1 - d/5 when the distance d is at most one edit per four letters of the
// longer text, otherwise 0. Each letter of one text that the other lacks
// costs at least one edit: most pairs are settled by that bound alone.
double Closeness(std::string_view a, std::uint64_t aLetters, std::string_view b,
                 std::uint64_t bLetters) {
    if (a == b) {
        return a.empty() ? 0.0 : 1.0;
    }
    const int limit = static_cast<int>(std::max(a.size(), b.size()) / 4);
    if (limit == 0 || std::popcount(aLetters & ~bLetters) > limit ||
        std::popcount(bLetters & ~aLetters) > limit) {
        return 0.0;
    }
    const int distance = EditDistanceWithin(a, b, limit);
    return distance > limit ? 0.0 : 1.0 - distance / 5.0;
}

bool IsVowel(char c) {
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'Y' || c == 'W';
}

bool Soft(char c) {
    return c == 'E' || c == 'I' || c == 'Y';
}

// Two texts with the same key sound alike to a French ear; the closeness a
// key match counts when the letters are further apart.
constexpr double PhoneticCloseness = 0.8;

// Whether two tokens of given names are written differently for the same
// sound, as transliterations are (RYAN / RAYANE, KARIM / KAREEM, YOUSSEF /
// YOUCEF): same key, with two consonants at least and five letters in the
// longer one, so that short names (LEO / LEA, TOM / TIM) never meet this way.
bool SoundAlike(const TNameTokens& a, std::size_t i, const TNameTokens& b, std::size_t j) {
    const std::string& ka = a.Phonetic[i];
    return !ka.empty() && ka == b.Phonetic[j] &&
           std::max(a.Tokens[i].size(), b.Tokens[j].size()) >= 5;
}

// Which tokens of a name are already paired: bits for the first 64, then a
// vector (a name of more than 64 words is not worth an allocation per call).
class TUsedTokens {
public:
    explicit TUsedTokens(std::size_t count) {
        if (count > 64) {
            More.assign(count - 64, false);
        }
    }
    bool Used(std::size_t i) const { return i < 64 ? (Bits >> i) & 1 : More[i - 64]; }
    void Use(std::size_t i) {
        if (i < 64) {
            Bits |= std::uint64_t{1} << i;
        } else {
            More[i - 64] = true;
        }
    }

private:
    std::uint64_t Bits = 0;
    std::vector<bool> More;
};

// Whether every token of `fewer` is, exactly, a distinct token of `more`.
bool TokensContained(const std::vector<std::string>& fewer, const std::vector<std::string>& more) {
    TUsedTokens used(more.size());
    for (const std::string& token : fewer) {
        bool found = false;
        for (std::size_t j = 0; j < more.size() && !found; ++j) {
            if (!used.Used(j) && more[j] == token) {
                used.Use(j);
                found = true;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// Each token of `a`, in order, paired with the closest unused token of `b`;
// with `phonetic`, tokens that sound alike are that close at least.
double TokenMatch(const TNameTokens& a, const TNameTokens& b, bool phonetic) {
    TUsedTokens used(b.Tokens.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < a.Tokens.size(); ++i) {
        double best = 0.0;
        std::size_t bestIndex = 0;
        for (std::size_t j = 0; j < b.Tokens.size() && best < 1.0; ++j) {
            if (!used.Used(j)) {
                double closeness =
                    Closeness(a.Tokens[i], a.TokenLetters[i], b.Tokens[j], b.TokenLetters[j]);
                if (phonetic && closeness < PhoneticCloseness && SoundAlike(a, i, b, j)) {
                    closeness = PhoneticCloseness;
                }
                if (closeness > best) {
                    best = closeness;
                    bestIndex = j;
                }
            }
        }
        if (best > 0.0) {
            used.Use(bestIndex);
            sum += best;
        }
    }
    return sum / static_cast<double>(std::max(a.Tokens.size(), b.Tokens.size()));
}

constexpr double GivenNamesWeight = 45;
constexpr double SurnameWeight = 30;
constexpr double BirthDateWeight = 25;

int ScoreOf(double givenNames, double surname, double birthDate) {
    const double sum =
        GivenNamesWeight * givenNames + SurnameWeight * surname + BirthDateWeight * birthDate;
    return sum <= 0 ? 0 : static_cast<int>(sum + 0.5); // rounded half up
}

// What the birth dates add to the score: 1 equal, 0.5 a typo apart, 0 when
// either is unknown or they are written in forms of different lengths (not
// comparable as texts), -1 when they are unrelated: then the names alone,
// even equal (45 + 30 - 25 = 50), stay below the threshold.
double DateAgreement(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty() || a.size() != b.size()) {
        return 0.0;
    }
    const double closeness = BirthDateCloseness(a, b);
    return closeness > 0.0 ? closeness : -1.0;
}

// --- Blocking keys ---

enum class TKeyKind : char { Name = 'N', Date = 'D' };

std::uint64_t KeyHash(TKeyKind kind, std::string_view text) {
    thread_local std::string buffer;
    buffer.assign(1, static_cast<char>(kind));
    buffer += text;
    return std::hash<std::string_view>{}(buffer);
}

// A token and, from four letters up, every text it gives with one letter
// deleted: two texts at most one edit apart (and close, so that the longer
// has four letters or more) always share one of these.
template <class Emit> void NameTextKeys(std::string_view text, Emit&& emit) {
    emit(KeyHash(TKeyKind::Name, text));
    if (text.size() >= 4) {
        std::string variant;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i > 0 && text[i] == text[i - 1]) {
                continue; // same variant as the previous deletion
            }
            variant.assign(text.substr(0, i));
            variant += text.substr(i + 1);
            emit(KeyHash(TKeyKind::Name, variant));
        }
    }
}

template <class Emit> void SurnameKeysOf(const TNameTokens& surname, Emit&& emit) {
    for (const std::string& token : surname.Tokens) {
        NameTextKeys(token, emit);
    }
    if (surname.Tokens.size() > 1) {
        NameTextKeys(surname.Compact, emit);
    }
}

// The person's dates within reach: the date itself first, then day and month
// swapped and every date one digit away, each with the most it can count.
template <class Emit> void DateQueryKeys(const std::string& date, Emit&& emit) {
    if (date.empty()) {
        return;
    }
    emit(KeyHash(TKeyKind::Date, date), 1.0);
    const std::string swapped = SwapDayMonth(date);
    if (swapped != date) {
        emit(KeyHash(TKeyKind::Date, swapped), 0.5);
    }
    std::string variant = date;
    for (std::size_t i = 0; i < variant.size(); ++i) {
        if (!IsDigit(date[i])) {
            continue;
        }
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (digit != date[i]) {
                variant[i] = digit;
                emit(KeyHash(TKeyKind::Date, variant), 0.5);
            }
        }
        variant[i] = date[i];
    }
}

void SortCandidates(std::vector<TNearCandidate>& candidates) {
    std::sort(candidates.begin(), candidates.end(),
              [](const TNearCandidate& a, const TNearCandidate& b) {
                  return a.Score != b.Score ? a.Score > b.Score : a.Row < b.Row;
              });
}

} // namespace

int EditDistance(std::string_view a, std::string_view b) {
    return EditDistanceWithin(a, b, static_cast<int>(std::max(a.size(), b.size())));
}

namespace {

// The letters and digits of `name`, simplified, without separators.
std::string CompactOf(std::string_view name) {
    std::string compact;
    for (const char c : NameToUpperAscii(name, CompareOptions)) {
        if ((c >= 'A' && c <= 'Z') || IsDigit(c)) {
            compact += c;
        }
    }
    return compact;
}

// The compact form of `name` decoded as UTF-8, when it holds at least one
// sequence of several bytes and all of it is valid UTF-8.
std::string MisreadCompact(std::string_view name) {
    if (IsAscii(name) || !IsValidUtf8(name)) {
        return {};
    }
    return CompactOf(Utf8ToWindows1252Exact(name));
}

} // namespace

TNameTokens NameTokens(std::string_view name) {
    TNameTokens result;
    const std::string simplified = NameToUpperAscii(name, CompareOptions);
    std::string token;
    for (const char c : simplified) {
        if ((c >= 'A' && c <= 'Z') || IsDigit(c)) {
            token += c;
        } else if (!token.empty()) {
            result.Tokens.push_back(std::move(token));
            token.clear();
        }
    }
    if (!token.empty()) {
        result.Tokens.push_back(std::move(token));
    }
    for (const std::string& part : result.Tokens) {
        result.Compact += part;
        result.TokenLetters.push_back(LettersOf(part));
        result.Phonetic.push_back(PhoneticKey(part));
    }
    result.CompactLetters = LettersOf(result.Compact);
    if (std::string misread = MisreadCompact(name); misread != result.Compact) {
        result.Misread = std::move(misread);
    }
    return result;
}

TNearNameForm NearNameForm(std::string_view surname, std::string_view givenNames,
                           std::string_view birthDate) {
    return {NameTokens(surname), NameTokens(givenNames), std::string(Trim(birthDate))};
}

namespace {

double Similarity(const TNameTokens& a, const TNameTokens& b, bool phonetic) {
    if (a.Tokens.empty() || b.Tokens.empty()) {
        return 0.0;
    }
    if ((!a.Misread.empty() && a.Misread == b.Compact) ||
        (!b.Misread.empty() && b.Misread == a.Compact)) {
        return -1.0;
    }
    double best = Closeness(a.Compact, a.CompactLetters, b.Compact, b.CompactLetters);
    // With one token on each side the token match is the compact closeness,
    // unless the two tokens may sound alike.
    if (best < 1.0 &&
        (a.Tokens.size() > 1 || b.Tokens.size() > 1 || (phonetic && best < PhoneticCloseness))) {
        best = std::max(best, TokenMatch(a, b, phonetic));
    }
    if (best < 0.8 && a.Tokens.size() != b.Tokens.size()) {
        const bool aFewer = a.Tokens.size() < b.Tokens.size();
        if (TokensContained(aFewer ? a.Tokens : b.Tokens, aFewer ? b.Tokens : a.Tokens)) {
            best = 0.8;
        }
    }
    return best;
}

} // namespace

double NameSimilarity(const TNameTokens& a, const TNameTokens& b) {
    return Similarity(a, b, false);
}

double GivenNamesSimilarity(const TNameTokens& a, const TNameTokens& b) {
    return Similarity(a, b, true);
}

std::string PhoneticKey(std::string_view token) {
    // A final E after a consonant is not heard (RAYANE, AYMANE).
    if (token.size() > 2 && token.back() == 'E' && !IsVowel(token[token.size() - 2])) {
        token.remove_suffix(1);
    }
    std::string key;
    int consonants = 0;
    const auto put = [&](char sound) {
        if (key.empty() || key.back() != sound) {
            key += sound;
            consonants += sound == '*' ? 0 : 1;
        }
    };
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        const char next = i + 1 < token.size() ? token[i + 1] : '\0';
        const char after = i + 2 < token.size() ? token[i + 2] : '\0';
        if (IsVowel(c)) {
            put('*'); // every run of vowels, Y and W alike (OUASSIM / WASSIM)
        } else if (c == 'H') {
            // silent
        } else if ((c == 'P' && next == 'H')) {
            put('F');
            ++i;
        } else if ((c == 'C' || c == 'S') && next == 'H') {
            put('S');
            ++i;
        } else if ((c == 'K' || c == 'T') && next == 'H') {
            put(c);
            ++i;
        } else if (c == 'D' && next == 'J') {
            put('J');
            ++i;
        } else if (c == 'C') {
            put(Soft(next) ? 'S' : 'K');
        } else if (c == 'Q') {
            put('K');
            i += next == 'U' ? 1 : 0;
        } else if (c == 'G' && next == 'U' && Soft(after)) {
            put('G');
            ++i;
        } else if (c == 'G') {
            put(Soft(next) ? 'J' : 'G');
        } else if (c == 'X') {
            put('K');
            put('S');
        } else {
            put(c);
        }
    }
    return consonants >= 2 ? key : std::string();
}

int NearNameScore(const TNearNameForm& person, const TNearNameForm& account) {
    return ScoreOf(GivenNamesSimilarity(person.GivenNames, account.GivenNames),
                   NameSimilarity(person.Surname, account.Surname),
                   DateAgreement(person.BirthDate, account.BirthDate));
}

namespace {

// The index of `tokens` among the distinct names, added when new.
int Intern(const TNameTokens& tokens, std::unordered_map<std::string, int>& ids,
           std::vector<TNameTokens>& names) {
    std::string key;
    for (const std::string& token : tokens.Tokens) {
        key += token;
        key += ' ';
    }
    key += tokens.Misread; // "ChloÃ©" and "ChloAe" are not the same name here
    const auto [at, added] = ids.try_emplace(std::move(key), static_cast<int>(names.size()));
    if (added) {
        names.push_back(tokens);
    }
    return at->second;
}

void SortKeys(std::vector<std::pair<std::uint64_t, int>>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

template <class Visit>
void ForEachWithKey(const std::vector<std::pair<std::uint64_t, int>>& keys, std::uint64_t hash,
                    Visit&& visit) {
    auto at = std::lower_bound(keys.begin(), keys.end(), std::make_pair(hash, -1));
    for (; at != keys.end() && at->first == hash; ++at) {
        visit(at->second);
    }
}

// True the first time `index` is seen with `stamp`.
bool FirstVisit(std::vector<std::uint32_t>& visited, int index, std::uint32_t stamp) {
    std::uint32_t& mark = visited[static_cast<std::size_t>(index)];
    if (mark == stamp) {
        return false;
    }
    mark = stamp;
    return true;
}

} // namespace

TNearNameRanking::TNearNameRanking(const std::vector<TAccountRow>& accounts)
    : Forms(accounts.size()), RowVisited(accounts.size(), 0) {
    std::unordered_map<std::string, int> surnameIds;
    std::unordered_map<std::string, int> givenNamesIds;
    // (surname, given names): the group's place among its surname's, and its
    // rows as (date length, row).
    std::unordered_map<std::uint64_t, std::size_t> groupOf;
    std::vector<std::vector<std::pair<std::size_t, int>>> groupRows;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const TAccountRow& row = accounts[i];
        if (row.HasPerson) {
            continue;
        }
        const int index = static_cast<int>(i);
        FreeRows.push_back(index);
        TAccountForm& form = Forms[i];
        form.Surname = Intern(NameTokens(row.Surname), surnameIds, Surnames);
        form.GivenNames = Intern(NameTokens(row.GivenNames), givenNamesIds, GivenNames);
        form.BirthDate = Trim(row.BirthDate);
        if (static_cast<std::size_t>(form.Surname) == RowsBySurname.size()) {
            RowsBySurname.emplace_back();
            const int surname = form.Surname;
            SurnameKeysOf(Surnames.back(),
                          [&](std::uint64_t hash) { SurnameKeys.emplace_back(hash, surname); });
        }
        std::vector<TNamesGroup>& groups = RowsBySurname[static_cast<std::size_t>(form.Surname)];
        const auto [group, added] = groupOf.try_emplace(
            (std::uint64_t(form.Surname) << 32) | std::uint32_t(form.GivenNames), groupRows.size());
        if (added) {
            groups.push_back({form.GivenNames, static_cast<int>(groupRows.size()), 0});
            groupRows.emplace_back();
        }
        groupRows[group->second].emplace_back(form.BirthDate.size(), index);
        if (!form.BirthDate.empty()) {
            DateKeys.push_back(
                {KeyHash(TKeyKind::Date, form.BirthDate), index, form.Surname, form.GivenNames});
        }
    }
    SortKeys(SurnameKeys);
    std::sort(DateKeys.begin(), DateKeys.end());
    MakeDateRanges();
    MakeRuns(groupRows);
    SurnameMemo = {std::vector<std::uint32_t>(Surnames.size(), 0),
                   std::vector<double>(Surnames.size(), 0.0)};
    GivenNamesMemo = {std::vector<std::uint32_t>(GivenNames.size(), 0),
                      std::vector<double>(GivenNames.size(), 0.0)};
    SurnameVisited.assign(Surnames.size(), 0);
}

namespace {

std::size_t DateSlot(std::uint64_t hash, std::size_t slots) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
}

// Another bit of the hash than DateSlot's: the table and the bits then
// rarely take the same dates for one another.
std::size_t DateBit(std::uint64_t hash, std::size_t words) {
    return static_cast<std::size_t>((hash * 0xC2B2AE3D27D4EB4Fu) >> 20) % (words * 64);
}

} // namespace

void TNearNameRanking::MakeDateRanges() {
    std::size_t slots = 16;
    while (slots < 2 * DateKeys.size()) {
        slots *= 2;
    }
    DateRanges.assign(slots, {});
    DateBits.assign(slots / 64 * 8 + 1, 0); // 16 bits a date at least
    std::size_t slot = 0;
    for (std::size_t i = 0; i < DateKeys.size(); ++i) {
        const std::uint64_t hash = DateKeys[i].Hash;
        if (i > 0 && hash == DateKeys[i - 1].Hash) {
            ++DateRanges[slot].End; // the date's rows follow one another
            continue;
        }
        for (slot = DateSlot(hash, slots); DateRanges[slot].End != 0;
             slot = (slot + 1) & (slots - 1)) {
        }
        DateRanges[slot] = {hash, static_cast<int>(i), static_cast<int>(i) + 1};
        const std::size_t bit = DateBit(hash, DateBits.size());
        DateBits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

const TNearNameRanking::TDateRange* TNearNameRanking::FindDate(std::uint64_t hash) const {
    const std::size_t bit = DateBit(hash, DateBits.size());
    if ((DateBits[bit / 64] >> (bit % 64) & 1) == 0) {
        return nullptr;
    }
    for (std::size_t slot = DateSlot(hash, DateRanges.size());;
         slot = (slot + 1) & (DateRanges.size() - 1)) {
        const TDateRange& range = DateRanges[slot];
        if (range.End == 0) {
            return nullptr;
        }
        if (range.Hash == hash) {
            return &range;
        }
    }
}

// Each group's rows cut into runs of one date length, each in display order.
// A group's FirstRun held its place in `groupRows` until now.
void TNearNameRanking::MakeRuns(std::vector<std::vector<std::pair<std::size_t, int>>>& groupRows) {
    RunRows.reserve(FreeRows.size());
    for (std::vector<TNamesGroup>& groups : RowsBySurname) {
        for (TNamesGroup& group : groups) {
            std::vector<std::pair<std::size_t, int>>& rows =
                groupRows[static_cast<std::size_t>(group.FirstRun)];
            std::sort(rows.begin(), rows.end());
            group.FirstRun = static_cast<int>(Runs.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (i == 0 || rows[i].first != rows[i - 1].first) {
                    const int at = static_cast<int>(RunRows.size());
                    Runs.push_back({rows[i].first, at, at});
                }
                RunRows.push_back(rows[i].second);
                ++Runs.back().End;
            }
            group.RunCount = static_cast<int>(Runs.size()) - group.FirstRun;
            rows = {};
        }
    }
}

double TNearNameRanking::Similarity(TMemo& memo, const std::vector<TNameTokens>& names, int name,
                                    const TNameTokens& personName) const {
    const auto index = static_cast<std::size_t>(name);
    if (memo.Stamp[index] != Stamp) {
        memo.Stamp[index] = Stamp;
        memo.Similarity[index] = &memo == &GivenNamesMemo
                                     ? GivenNamesSimilarity(personName, names[index])
                                     : NameSimilarity(personName, names[index]);
    }
    return memo.Similarity[index];
}

void TNearNameRanking::NewStamp() const {
    if (++Stamp == 0) { // wrapped: forget every earlier person
        for (auto* marks :
             {&SurnameMemo.Stamp, &GivenNamesMemo.Stamp, &SurnameVisited, &RowVisited}) {
            std::fill(marks->begin(), marks->end(), 0);
        }
        Stamp = 1;
    }
}

template <class OnRow, class OnRun>
void TNearNameRanking::Walk(const TNotFoundRow& person, OnRow&& onRow, OnRun&& onRun) const {
    const TNearNameForm form = NearNameForm(person.Surname, person.GivenNames, person.BirthDate);
    NewStamp();
    SurnameKeysOf(form.Surname, [&](std::uint64_t hash) {
        ForEachWithKey(SurnameKeys, hash, [&](int surname) {
            if (!FirstVisit(SurnameVisited, surname, Stamp)) {
                return;
            }
            // Rows whose date is within reach come through the date keys; the
            // others need a surname close enough to reach the threshold alone
            // with the given names.
            const double surnameSimilarity =
                Similarity(SurnameMemo, Surnames, surname, form.Surname);
            if (ScoreOf(1.0, surnameSimilarity, 0.0) < NearNameThreshold) {
                return;
            }
            for (const TNamesGroup& named : RowsBySurname[static_cast<std::size_t>(surname)]) {
                const double givenNames =
                    Similarity(GivenNamesMemo, GivenNames, named.GivenNames, form.GivenNames);
                const int score = ScoreOf(givenNames, surnameSimilarity, 0.0);
                if (score < NearNameThreshold) {
                    continue; // none of these rows can reach it without its date
                }
                // A date of the person's length is either within reach or
                // unrelated, which the names alone never make up for; the
                // other rows' dates count 0: each run is at the names' score.
                for (int run = named.FirstRun; run < named.FirstRun + named.RunCount; ++run) {
                    if (form.BirthDate.empty() ||
                        Runs[static_cast<std::size_t>(run)].DateLength != form.BirthDate.size()) {
                        onRun(run, score);
                    }
                }
            }
        });
    });
    // A date's rows grow with the directory, and few have given names near
    // the person's: those are weighed first (a handful of distinct given
    // names, each compared once), before any surname is. A row whose date
    // turns out not within reach (a hash collision) is in a run above, or
    // cannot reach the threshold.
    DateQueryKeys(form.BirthDate, [&](std::uint64_t hash, double dateAtMost) {
        const TDateRange* range = FindDate(hash);
        if (range == nullptr) {
            return;
        }
        const auto end = DateKeys.begin() + range->End;
        for (auto at = DateKeys.begin() + range->Begin; at != end; ++at) {
            const double givenNames =
                Similarity(GivenNamesMemo, GivenNames, at->GivenNames, form.GivenNames);
            if (ScoreOf(givenNames, 1.0, dateAtMost) < NearNameThreshold) {
                continue;
            }
            const double surname = Similarity(SurnameMemo, Surnames, at->Surname, form.Surname);
            if (ScoreOf(givenNames, surname, dateAtMost) < NearNameThreshold ||
                !FirstVisit(RowVisited, at->Row, Stamp)) {
                continue;
            }
            const double date =
                DateAgreement(form.BirthDate, Forms[static_cast<std::size_t>(at->Row)].BirthDate);
            const int score = ScoreOf(givenNames, surname, date);
            if (date > 0.0 && score >= NearNameThreshold) {
                onRow(at->Row, score);
            }
        }
    });
}

std::vector<TNearCandidate> TNearNameRanking::Candidates(const TNotFoundRow& person) const {
    std::vector<TNearCandidate> candidates;
    Walk(
        person,
        [&](int row, int score) {
            candidates.push_back({row, score});
        },
        [&](int run, int score) {
            const TRun& rows = Runs[static_cast<std::size_t>(run)];
            for (int at = rows.Begin; at < rows.End; ++at) {
                candidates.push_back({RunRows[static_cast<std::size_t>(at)], score});
            }
        });
    SortCandidates(candidates);
    return candidates;
}

void TNearNameRanking::AddProposals(std::size_t index, const TNotFoundRow& person,
                                    std::vector<TNearProposal>& proposals) const {
    Walk(
        person,
        [&](int row, int score) {
            proposals.push_back({score, index, row, -1});
        },
        [&](int run, int score) {
            proposals.push_back({score, index, -1, run});
        });
}

void TNearNameRanking::CopyRuns(TNearProposals& proposals) const {
    proposals.RunRows = RunRows;
    proposals.Runs.clear();
    proposals.Runs.reserve(Runs.size());
    for (const TRun& run : Runs) {
        proposals.Runs.emplace_back(run.Begin, run.End);
    }
}

std::vector<TNearCandidate> TNearNameRanking::AllPairsCandidates(const TNotFoundRow& person) const {
    const TNearNameForm form = NearNameForm(person.Surname, person.GivenNames, person.BirthDate);
    std::vector<TNearCandidate> candidates;
    for (const int row : FreeRows) {
        const TAccountForm& account = Forms[static_cast<std::size_t>(row)];
        const int score = ScoreOf(
            GivenNamesSimilarity(form.GivenNames,
                                 GivenNames[static_cast<std::size_t>(account.GivenNames)]),
            NameSimilarity(form.Surname, Surnames[static_cast<std::size_t>(account.Surname)]),
            DateAgreement(form.BirthDate, account.BirthDate));
        if (score >= NearNameThreshold) {
            candidates.push_back({row, score});
        }
    }
    SortCandidates(candidates);
    return candidates;
}

TNearProposals NearNameProposals(const std::vector<TAccountRow>& accounts,
                                 const TPersonList& persons) {
    const TNearNameRanking ranking(accounts);
    TNearProposals proposals;
    for (std::size_t person = 0; person < persons.size(); ++person) {
        ranking.AddProposals(person, persons[person], proposals.List);
    }
    // Best score first, equal scores person by person: a counting sort, the
    // scores being a hundred at most.
    std::vector<std::size_t> from(101, 0); // from[100 - score]: where that score starts
    for (const TNearProposal& proposal : proposals.List) {
        ++from[static_cast<std::size_t>(100 - proposal.Score)];
    }
    std::size_t start = 0;
    for (std::size_t& count : from) {
        start += std::exchange(count, start);
    }
    std::vector<TNearProposal> sorted(proposals.List.size());
    for (const TNearProposal& proposal : proposals.List) {
        sorted[from[static_cast<std::size_t>(100 - proposal.Score)]++] = proposal;
    }
    proposals.List = std::move(sorted);
    ranking.CopyRuns(proposals);
    return proposals;
}

namespace {

// The first row of a proposal that no one took, -1 when none is left. A
// run's rows are taken in display order as the assignment goes, never given
// back: `next` keeps, for each run, where its first row left may be.
int FirstLeft(const TNearProposal& proposal, const TNearProposals& proposals,
              const std::vector<bool>& taken, std::vector<int>& next) {
    if (proposal.Run < 0) {
        return taken[static_cast<std::size_t>(proposal.Row)] ? -1 : proposal.Row;
    }
    int& at = next[static_cast<std::size_t>(proposal.Run)];
    const int end = proposals.Runs[static_cast<std::size_t>(proposal.Run)].second;
    while (at < end &&
           taken[static_cast<std::size_t>(proposals.RunRows[static_cast<std::size_t>(at)])]) {
        ++at;
    }
    return at < end ? proposals.RunRows[static_cast<std::size_t>(at)] : -1;
}

} // namespace

std::vector<TNearCandidate> AssignNearNames(const TNearProposals& proposals,
                                            const std::vector<bool>& personsOut,
                                            const std::vector<bool>& rowsOut) {
    std::vector<TNearCandidate> best(personsOut.size(), TNearCandidate{-1, 0});
    std::vector<bool> taken = rowsOut;
    std::vector<int> next;
    next.reserve(proposals.Runs.size());
    for (const auto& run : proposals.Runs) {
        next.push_back(run.first);
    }
    const std::vector<TNearProposal>& list = proposals.List;
    for (std::size_t i = 0, end = 0; i < list.size(); i = end) {
        // A person's proposals of one score: the first row left among them
        // in display order, as if each row of a run were a proposal.
        const TNearProposal& first = list[i];
        for (end = i + 1; end < list.size() && list[end].Score == first.Score &&
                          list[end].Person == first.Person;
             ++end) {
        }
        TNearCandidate& chosen = best[first.Person];
        if (chosen.Row >= 0 || personsOut[first.Person]) {
            continue;
        }
        int row = -1;
        for (std::size_t k = i; k < end; ++k) {
            const int left = FirstLeft(list[k], proposals, taken, next);
            row = left >= 0 && (row < 0 || left < row) ? left : row;
        }
        if (row >= 0) {
            chosen = {row, first.Score};
            taken[static_cast<std::size_t>(row)] = true;
        }
    }
    return best;
}

std::vector<TNearCandidate> BestCandidateEach(const std::vector<TAccountRow>& accounts,
                                              const TPersonList& persons) {
    return AssignNearNames(NearNameProposals(accounts, persons),
                           std::vector<bool>(persons.size(), false),
                           std::vector<bool>(accounts.size(), false));
}
