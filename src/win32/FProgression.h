// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <string>

#include "forms/ProgressView.h"
#include "reconcile/ProgressPace.h"

// The progress of a long run (reading or writing the accounts): a window
// that appears once the run has taken about half a second, with the count
// done and the total, the current login, the time left, a progress bar and
// "Annuler". The owner is disabled meanwhile; between two pieces of the run
// the window's messages are handled, so it repaints and the click comes.
class TFormProgression : public TProgressView {
public:
    explicit TFormProgression(HWND owner,
                              TProgressPace::TClock clock = std::chrono::steady_clock::now);
    ~TFormProgression() override;

    bool Show(const TProgress& progress) override;
    // The window goes and the owner takes input again.
    void End() override;
    // The window, once shown (tests).
    HWND Window() const { return Form; }
    // The cancel button's effect (the click, or a test).
    void ButtonAnnulerClick() { Cancelled = true; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Create();
    void Draw(const TProgress& progress);
    void TakeMessages();
    static void SetTextIfChanged(HWND control, const std::string& text, std::string& shown);

    HWND Owner;
    HWND Form = nullptr;
    HWND Label = nullptr;
    HWND Bar = nullptr;
    HWND Annuler = nullptr;
    std::string ShownTitle; // Windows-1252, as last set
    std::string ShownLabel;
    HFONT Font = nullptr;
    bool OwnerDisabled = false;
    TProgressPace Pace;
    bool Cancelled = false;
};
