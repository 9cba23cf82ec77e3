// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/Console.h"

// Windows' own headers, windows.h first.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
#include <string>

#include "system/ProcessSecrets.h"
#include "system/WideTextWindows.h"

namespace {

// The console's input mode while a line is typed without echo, put back when
// the program is interrupted meanwhile (Ctrl-C, the window closed).
DWORD SavedInputMode = 0;

BOOL WINAPI RestoreInputMode(DWORD) {
    SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), SavedInputMode);
    return FALSE; // and the interruption goes on as usual
}

// A standard stream on a console: the program's UTF-8 goes out through the
// console's wide-character call, whatever the console's code page. A
// character cut between two writes waits for its end.
class TConsoleBuffer final : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE console) : Console(console) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            Pending += traits_type::to_char_type(c);
            if (Pending.size() >= 4096 && !Flush()) {
                return traits_type::eof();
            }
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        Pending.append(bytes, static_cast<std::size_t>(count));
        return Pending.size() < 4096 || Flush() ? count : 0;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush() {
        const std::size_t complete = CompleteUtf8Length(Pending);
        const std::wstring wide = WideText(Pending.substr(0, complete));
        Pending.erase(0, complete);
        DWORD written = 0;
        return wide.empty() || WriteConsoleW(Console, wide.data(), static_cast<DWORD>(wide.size()),
                                             &written, nullptr) != 0;
    }

    HANDLE Console;
    std::string Pending;
};

// Gives `stream` a console's buffer when `handle` is a console. The buffer
// is never freed: the stream is flushed once more after the program's end.
void WriteWideWhenConsole(std::ostream& stream, DWORD handle) {
    const HANDLE console = GetStdHandle(handle);
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        stream.flush();
        stream.rdbuf(new TConsoleBuffer(console));
    }
}

} // namespace

std::vector<std::string> CommandArguments(int, char*[]) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        // "/?" asks for the help, as with Windows' own commands.
        const std::wstring argument = wide[i];
        arguments.push_back(argument == L"/?" ? std::string("--help") : Utf8Text(argument));
    }
    LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY); // a file piped in is read as it is, CR LF included
    WriteWideWhenConsole(std::cout, STD_OUTPUT_HANDLE);
    WriteWideWhenConsole(std::cerr, STD_ERROR_HANDLE);
}

bool StandardOutputReaderGone() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_PIPE) {
        return false;
    }
    DWORD written = 0;
    if (WriteFile(output, "", 0, &written, nullptr)) {
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool PromptWithoutEcho(const std::string& prompt, std::ostream& err, std::size_t maxLength,
                       std::string& line) {
    line.clear();
    line.reserve(maxLength); // no reallocation leaves pieces of it behind
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &SavedInputMode)) {
        return false;
    }
    SetConsoleCtrlHandler(RestoreInputMode, TRUE);
    err << prompt;
    err.flush();
    SetConsoleMode(input, (SavedInputMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) |
                              ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    // Character by character, each converted alone: no buffer of the line
    // is left to wipe but these few bytes.
    wchar_t unit[2] = {};
    char bytes[4] = {};
    int pending = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadConsoleW(input, &unit[pending], 1, &got, nullptr) || got == 0 ||
            unit[pending] == L'\r' || unit[pending] == L'\n') {
            break;
        }
        if (pending == 0 && unit[0] >= 0xD800 && unit[0] < 0xDC00) {
            pending = 1; // the first half of a pair
            continue;
        }
        const int size = WideCharToMultiByte(CP_UTF8, 0, unit, pending + 1, bytes, sizeof bytes,
                                             nullptr, nullptr);
        pending = 0;
        if (size > 0 && line.size() + static_cast<std::size_t>(size) <= maxLength) {
            line.append(bytes, static_cast<std::size_t>(size));
        }
    }
    // The line break that the console did not echo.
    SetConsoleMode(input, SavedInputMode);
    SetConsoleCtrlHandler(RestoreInputMode, FALSE);
    err << '\n';
    WipeBytes(unit, sizeof unit);
    WipeBytes(bytes, sizeof bytes);
    return true;
}
