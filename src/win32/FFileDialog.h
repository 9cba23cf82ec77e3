// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <string>

// The file-open dialog of "Ouvrir": the Sconet files first, then every file,
// starting from `startPath`. The chosen path, or empty when cancelled. The
// system's own dialog (IFileOpenDialog), or the older one where it is missing.
std::wstring ChoosePersonFile(HWND owner, const std::wstring& startPath);
// The same dialog for another kind of file: `filterName` and its
// `patterns` ("*.pem;*.cer") first, then every file.
std::wstring ChooseFile(HWND owner, const std::wstring& startPath, const std::wstring& filterName,
                        const std::wstring& patterns);
