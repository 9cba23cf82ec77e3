// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ProcessSecrets.h"

#include <windows.h>

namespace {

// A crash while a secret is held ends the process at once: Windows Error
// Reporting never sees it, so no dump of its memory is written or sent.
LONG WINAPI EndWithoutReport(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void KeepProcessOutOfDumps() {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithoutReport);
}

void WipeBytes(void* bytes, std::size_t size) {
    SecureZeroMemory(bytes, size);
}
