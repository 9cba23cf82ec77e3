// Sorting the lists by their column headers.
#include "window/WorkState.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "text/Windows1252.h"
#include "window/RowCompare.h"

namespace {

// Sorts an order of indexes, then moves each row once into place: the rows
// are large, their keys are compared as they stand.
template <class Row> void SortRows(std::vector<Row>& rows, int (*compare)(const Row&, const Row&)) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The lambda reads the rows through their indexes, so no row may move before the sort ends.
    // Being stable, it leaves rows with equal keys in their previous order: sorting by given
    // names, then by surname, lists equal surnames by given names.
    std::stable_sort(order.begin(), order.end(), [&rows, compare](std::size_t a, std::size_t b) {
        return compare(rows[a], rows[b]) < 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t index : order) {
        // Each index stands once in `order`, so no row is moved from twice: an order of 2, 0, 1
        // takes rows[2] first, then rows[0] and rows[1].
        sorted.push_back(std::move(rows[index]));
    }
    rows = std::move(sorted);
}

// Plain ASCII, the same bytes in Windows-1252, so it is shown without Win1252().
const char* const NoDateSort = "Pas de tri en fonction des dates";

} // namespace

void TWorkState::SortAccounts(int (*compare)(const TAccountRow&, const TAccountRow&)) {
    SortRows(AccountRows, compare);
    IndexStale = true; // the first row of each key may have changed
}

void TWorkState::SortNotFound(int (*compare)(const TNotFoundRow&, const TNotFoundRow&)) {
    SortRows(NotFoundRows, compare);
}

TChangeReport TWorkState::AccountsColumnClick(int column) {
    TChangeReport report;
    const std::string prefix =
        Win1252("La liste des utilisateurs KOVA vient d'être rangée suivant les ");
    std::string status;
    switch (column) {
    case 0:
        // Two sorts share this column and take turns: with the flag false a click sorts by mark,
        // and the flip below makes the next one sort by login. Clicks on the other columns leave
        // the flag as it is.
        if (!LoginFlag) {
            SortAccounts(CompareAccountsByMark);
            status = prefix + Win1252("icônes");
        } else {
            SortAccounts(CompareAccountsByLogin);
            status = prefix + "noms de login";
        }
        LoginFlag = !LoginFlag;
        break;
    case 1:
        SortAccounts(CompareAccountsByCurrentSurname);
        status = prefix + "noms actuels";
        break;
    case 2:
        SortAccounts(CompareAccountsByCurrentGivenNames);
        status = prefix + Win1252("prénoms actuels");
        break;
    case 4:
        SortAccounts(CompareAccountsByNewSurname);
        status = prefix + "Nouveaux noms";
        break;
    case 5:
        SortAccounts(CompareAccountsByNewGivenNames);
        status = prefix + Win1252("Nouveaux prénoms");
        break;
    case 3:
    case 6:
        // The date columns only explain themselves in the status bar; returning here keeps
        // AccountsReordered unset, since no row has moved.
        Ui.ShowStatus(NoDateSort);
        return report;
    default:
        return report;
    }
    report.AccountsReordered = true;
    Ui.ShowStatus(status);
    return report;
}

TChangeReport TWorkState::NotFoundColumnClick(int column) {
    TChangeReport report;
    const std::string prefix =
        Win1252("La liste des utilisateurs non trouvés vient d'être rangée suivant les ");
    std::string status;
    switch (column) {
    case 0:
        SortNotFound(CompareNotFoundBySurname);
        status = prefix + "noms";
        break;
    case 1:
        SortNotFound(CompareNotFoundByGivenNames);
        status = prefix + Win1252("prénoms");
        break;
    case 2:
        Ui.ShowStatus(NoDateSort);
        return report;
    // An unknown column changes neither the rows nor the status text.
    default:
        return report;
    }
    report.NotFoundReordered = true;
    Ui.ShowStatus(status);
    return report;
}
