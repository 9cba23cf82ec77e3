// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/Console.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while a line is typed without echo, put back by
// the signals that end the program meanwhile (Ctrl-C, a closed terminal).
termios SavedTerminal{};

// Restores the echo, then puts the signal's default action back and raises it again, so the
// program still ends by that signal and its parent sees so. The raised signal stays blocked until
// this handler returns.
void RestoreTerminalAndDie(int signalNumber) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

std::vector<std::string> CommandArguments(int argc, char* argv[]) {
    // With argc at 0 both ends are argv itself, which gives an empty list.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareStandardStreams() {
    signal(SIGPIPE, SIG_IGN);
}

bool StandardOutputReaderGone() {
    pollfd output{STDOUT_FILENO, 0, 0};
    // No events are asked for because POLLERR is reported regardless; the zero timeout makes this
    // a check that never waits.
    return poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

bool PromptWithoutEcho(const std::string& prompt, std::ostream& err, std::size_t maxLength,
                       std::string& line) {
    line.clear();
    line.reserve(maxLength); // no reallocation leaves pieces of it behind
    // SavedTerminal must be filled before the handlers below are installed, since they write it
    // back to the terminal.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) {
        return false;
    }
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction restore {};
    restore.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[4]{};
    for (int i = 0; i < 4; ++i) {
        sigaction(signals[i], &restore, &previous[i]);
    }
    termios silent = SavedTerminal;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the Enter key's line feed, so later output starts on a new line.
    silent.c_lflag |= ECHONL;
    err << prompt;
    err.flush();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || c == '\n' || c == '\r') {
            break;
        }
        // Bytes past maxLength are read and dropped: the reserved buffer never grows, and the rest
        // of the line is not left for the next reader.
        if (line.size() < maxLength) {
            line.push_back(c);
        }
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
    // The handlers go only once the echo is back; an earlier signal would otherwise end the
    // program with the terminal silent.
    for (int i = 0; i < 4; ++i) {
        sigaction(signals[i], &previous[i], nullptr);
    }
    return true;
}
