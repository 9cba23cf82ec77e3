// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FFileDialog.h"

#include <commdlg.h>
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>

#include "forms/FormTexts.h"
#include "win32/WinText.h"

namespace {

namespace T = PersonFileDialogTexts;

// The dialog of Windows Vista and later. False when it cannot be shown (the
// caller falls back on the older one); `chosen` stays empty on a cancel.
bool ChooseWithFileOpenDialog(HWND owner, const std::wstring& startPath,
                              const std::wstring& filterName, const std::wstring& patterns,
                              std::wstring& chosen) {
    IFileOpenDialog* dialog = nullptr;
    // COM has to be initialised on this thread first, which ChooseFile does. This failure is the
    // one way to return false, so it alone leads to the older dialog.
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
        return false;
    }
    const std::wstring allName = Fr(T::AllFiles);
    // The table holds bare pointers into the strings, which is why the translated name sits in a
    // local that is still alive at SetFileTypes.
    const COMDLG_FILTERSPEC filters[] = {{filterName.c_str(), patterns.c_str()},
                                         {allName.c_str(), L"*.*"}};
    dialog->SetFileTypes(2, filters);
    // The index counts from 1, so the caller's own filter is selected first.
    dialog->SetFileTypeIndex(1);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options. FOS_FORCEFILESYSTEM limits the choice to items that
    // have a file system path, which is the form read from the result below.
    dialog->SetOptions(options | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
    if (!startPath.empty()) {
        const std::size_t slash = startPath.find_last_of(L"\\/");
        // D:\eleves\liste.xml gives the name liste.xml and the folder D:\eleves. A path without a
        // separator gives a name only, and no folder is set.
        dialog->SetFileName(
            (slash == std::wstring::npos ? startPath : startPath.substr(slash + 1)).c_str());
        IShellItem* folder = nullptr;
        if (slash != std::wstring::npos &&
            SUCCEEDED(SHCreateItemFromParsingName(startPath.substr(0, slash).c_str(), nullptr,
                                                  IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }
    // A cancel comes back as a failure code: `chosen` stays empty, but the function still returns
    // true, so no second dialog opens after it.
    if (SUCCEEDED(dialog->Show(owner))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            wchar_t* path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                chosen = path;
                // The shell allocates the path and leaves it to the caller, to be freed with COM's
                // allocator once copied.
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    dialog->Release();
    return true;
}

std::wstring ChooseWithGetOpenFileName(HWND owner, const std::wstring& startPath,
                                       const std::wstring& filterName,
                                       const std::wstring& patterns) {
    std::wstring file = startPath;
    // The buffer carries the start path in and the chosen path out. The zeros added end the start
    // path: 20 characters grow to 32768, and 40000 to 40001.
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    // Pairs of name and pattern, each ended by a null, with one more null to close the list. The
    // nulls are added as characters because a literal would be cut at the first one.
    const std::wstring filter =
        filterName + L'\0' + patterns + L'\0' + Fr(T::AllFiles) + L'\0' + L"*.*" + L'\0' + L'\0';
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&dialog)) {
        return {};
    }
    // Drops the unused zeros, so that the string's length is the path's.
    file.resize(wcslen(file.c_str()));
    return file;
}

} // namespace

std::wstring ChooseFile(HWND owner, const std::wstring& startPath, const std::wstring& filterName,
                        const std::wstring& patterns) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring chosen;
    const bool shown = ChooseWithFileOpenDialog(owner, startPath, filterName, patterns, chosen);
    // A thread that already had COM in this mode gets S_FALSE, a success that needs its own
    // CoUninitialize. A thread in another mode gets a failure, which must not be balanced.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return shown ? chosen : ChooseWithGetOpenFileName(owner, startPath, filterName, patterns);
}

std::wstring ChoosePersonFile(HWND owner, const std::wstring& startPath) {
    return ChooseFile(owner, startPath, Fr(T::SconetFiles), Fr(T::SconetPatterns));
}
