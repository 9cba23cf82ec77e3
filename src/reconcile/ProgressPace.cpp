#include "reconcile/ProgressPace.h"

#include <utility>

namespace {

constexpr std::chrono::milliseconds ShowAfter{500};

} // namespace

TProgressPace::TProgressPace(std::chrono::milliseconds redrawEvery, TClock clock)
    : redrawEvery_(redrawEvery), clock_(std::move(clock)) {}

bool TProgressPace::DrawNow() {
    asked_ = clock_();
    if (!running_) {
        running_ = true;
        drawn_ = false;
        started_ = asked_;
    }
    if (asked_ - started_ < ShowAfter || (drawn_ && asked_ - drawnAt_ < redrawEvery_)) {
        return false;
    }
    drawn_ = true;
    drawnAt_ = asked_;
    return true;
}

double TProgressPace::ElapsedSeconds() const {
    return std::chrono::duration<double>(asked_ - started_).count();
}

void TProgressPace::End() {
    running_ = false;
    drawn_ = false;
}
