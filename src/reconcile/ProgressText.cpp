// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ProgressText.h"

#include <algorithm>
#include <cmath>

#include "text/Windows1252.h"

namespace {

std::string Duration(double seconds) {
    const long long rounded = std::llround(std::ceil(seconds));
    if (rounded < 120) {
        return std::to_string(rounded) + " s";
    }
    const long long minutes = (rounded + 59) / 60;
    return std::to_string(minutes) + " min";
}

} // namespace

TProgressText DescribeProgress(const TProgress& progress, double elapsedSeconds) {
    TProgressText text;
    if (progress.Kind == TProgress::TKind::Connection) {
        text.Title = Win1252("Connexion à l'annuaire");
        text.Count = Win1252("Connexion à ") + progress.Login + Win1252("…");
        text.TimeLeft = Win1252("Annuler pour revenir à la connexion.");
        return text;
    }
    text.Title = progress.Kind == TProgress::TKind::Enumeration ? Win1252("Lecture des comptes")
                                                                : Win1252("Écriture des comptes");
    const bool file = progress.Kind == TProgress::TKind::FileRewrite;
    if (file) {
        text.Count =
            Win1252("Réécriture du fichier : ") +
            std::to_string(progress.Done * 100 / std::max<std::size_t>(progress.Total, 1)) + " %";
    } else {
        text.Count = std::to_string(progress.Done) + (progress.Done > 1 ? " comptes" : " compte");
        if (progress.Total > 0) {
            text.Count += " sur " + std::to_string(progress.Total);
        }
    }
    if (!progress.Login.empty()) {
        text.Current = "Compte : " + progress.Login;
    }
    if (!progress.CanStop) {
        text.TimeLeft = Win1252("Le fichier est écrit : il est trop tard pour annuler.");
        return text;
    }
    // The pace so far, once there is one to go by: ten accounts done (or a
    // twentieth of a small run; of a file, a twentieth of it). One account's
    // time, which holds the connection's, would say hours for a run of
    // seconds.
    const std::size_t enough =
        file ? progress.Total / 20 : std::clamp<std::size_t>(progress.Total / 20, 1, 10);
    if (progress.Total > progress.Done && progress.Done >= enough && elapsedSeconds >= 0.2) {
        const double left = elapsedSeconds / static_cast<double>(progress.Done) *
                            static_cast<double>(progress.Total - progress.Done);
        text.TimeLeft = "Temps restant : environ " + Duration(left);
    }
    return text;
}
