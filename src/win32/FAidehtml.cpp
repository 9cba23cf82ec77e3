// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FAidehtml.h"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>

#include <algorithm>

#include "forms/FormTexts.h"
#include "forms/HelpPage.h"
#include "win32/Controls.h"
#include "win32/WinText.h"

namespace {

// Shows a help page in a modal dialog and prints it. The page is HTML kept as a resource, turned
// into RTF by PageRtf and streamed into a read-only RichEdit control through ReadRtf; a non-empty
// `Page` takes its place. ShowModal loads the RichEdit library first, because the control's class
// does not exist without it. FormCreate then makes the controls, fills the page and sizes the
// window, FormResize lays everything out at each change of size, and BitBtnImprimerClick has the
// same control draw itself on the printer.
constexpr int IdButtonImprimer = 100;
// Posted once the page is at its start: the tests' look.
constexpr UINT RunWhileShown = WM_APP;

// The page keeps its caret where it is when the dialog gives it the focus:
// a dialog selects the whole text of a control that asks for it, and
// scrolls to its end.
LRESULT CALLBACK KeepSelectionProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        return DefSubclassProc(control, message, wParam, lParam) & ~DLGC_HASSETSEL;
    }
    if (message == WM_NCDESTROY) {
        // The last message a window gets: the subclass is taken off here, and the message still
        // goes on to the control below.
        RemoveWindowSubclass(control, KeepSelectionProc, 0);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}
// The strip under the page at 96 dpi: 8 pixels, a button of 25, and 8 again.
constexpr int PanelBasHeight = 41;

// Hands the RTF text to the control, piece by piece.
struct TStreamSource {
    // Not owned: the string must outlive the streaming. Position is the next byte to hand over and
    // does not pass the end of the text.
    const std::string* Text;
    std::size_t Position;
};

// The control calls this until it gets no more bytes; returning 0 means no error. With a buffer of
// 4096, a text of 10000 bytes goes out as 4096, 4096, 1808, then 0.
DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
    auto* source = reinterpret_cast<TStreamSource*>(cookie);
    const std::size_t count =
        std::min(static_cast<std::size_t>(size), source->Text->size() - source->Position);
    std::copy_n(source->Text->data() + source->Position, count, buffer);
    source->Position += count;
    *read = static_cast<LONG>(count);
    return 0;
}

} // namespace

std::string TFormAideHtm::PageRtf() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, L"AIDECONCORDIX", MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (resource == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    if (bytes == nullptr) {
        return {};
    }
    // The view needs no copy, as a resource stays in memory with its module. Its length comes from
    // SizeofResource, since raw data need not end with a NUL.
    return HelpPageRtf(
        HelpPageForWindows(std::string_view(bytes, SizeofResource(module, resource))));
}

void TFormAideHtm::ShowModal(HWND owner) {
    LoadLibraryW(L"riched20.dll"); // the RichEdit 2 class, kept for the program's life
    RunModal(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
             Fr(FormAideHtmTexts::Caption));
    // The button only borrows the icon, so it is destroyed after the dialog has ended.
    DestroyIcon(PrinterIcon);
}

void TFormAideHtm::FormShown(HWND dialog) {
    // Shown from its start, nothing selected.
    SendMessageW(WebBrowser1, EM_SETSEL, 0, 0);
    SendMessageW(WebBrowser1, WM_VSCROLL, SB_TOP, 0);
    // Posted only when WhileShown is set: OtherMessage calls it without a test, and calling an
    // empty std::function throws.
    if (WhileShown) {
        PostMessageW(dialog, RunWhileShown, 0, 0);
    }
}

void TFormAideHtm::Command(HWND dialog, int id, int /*code*/) {
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL); // "Fermer", Escape, the close box
    } else if (id == IdButtonImprimer) {
        BitBtnImprimerClick(dialog);
    }
}

INT_PTR TFormAideHtm::OtherMessage(HWND dialog, UINT message, WPARAM /*wParam*/,
                                   LPARAM /*lParam*/) {
    if (message == WM_SIZE) {
        FormResize(dialog);
        return TRUE;
    }
    if (message == RunWhileShown) {
        WhileShown(dialog, WebBrowser1);
        return TRUE;
    }
    return FALSE;
}

void TFormAideHtm::FormCreate(HWND dialog, int dpi) {
    // No form font here: the page's look comes from the RTF.
    WebBrowser1 =
        CreateControl(dialog, L"RichEdit20W", L"",
                      ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, -1,
                      nullptr, WS_EX_CLIENTEDGE);
    ButtonFermer = CreateControl(dialog, L"BUTTON", Fr(FormAideHtmTexts::ButtonFermer),
                                 BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, Font);
    BitBtnImprimer =
        CreateControl(dialog, L"BUTTON", L"", BS_ICON | WS_TABSTOP, IdButtonImprimer, Font);
    // Loaded without LR_SHARED, the icon belongs to the form, which has to destroy it.
    PrinterIcon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(L"shell32.dll"), MAKEINTRESOURCEW(16),
                                      IMAGE_ICON, Scaled(16, dpi), Scaled(16, dpi), 0));
    SendMessageW(BitBtnImprimer, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(PrinterIcon));
    StatusBar1 = CreateControl(dialog, STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, -1, Font);
    // In place before SetFocus below, so that the dialog code is already changed when the page
    // gets the focus.
    SetWindowSubclass(WebBrowser1, KeepSelectionProc, 0, 0);
    const std::string rtf = Page.empty() ? PageRtf() : Page;
    // Locals are enough: EM_STREAMIN returns only when the reading is over.
    TStreamSource source{&rtf, 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadRtf};
    SendMessageW(WebBrowser1, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // Shown from its start, nothing selected.
    SendMessageW(WebBrowser1, EM_SETSEL, 0, 0);
    SendMessageW(WebBrowser1, WM_VSCROLL, SB_TOP, 0);
    // Laid out for 526 x 607, placed where the system puts new windows.
    RECT size{0, 0, Scaled(526, dpi), Scaled(607, dpi)};
    // Grows the wanted client area by the frame of the dialog's style. Left and top become
    // negative, hence the differences taken below.
    AdjustWindowRectEx(&size, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE, 0);
    SetWindowPos(dialog, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    // SetWindowPos sends WM_SIZE only if the size changes; this call lays the controls out in
    // either case.
    FormResize(dialog);
    // DialogProc answers WM_INITDIALOG with FALSE, so the system leaves the focus here.
    SetFocus(WebBrowser1);
}

void TFormAideHtm::FormResize(HWND dialog) {
    // WM_SIZE can arrive before FormCreate has made the controls.
    if (WebBrowser1 == nullptr) {
        return;
    }
    const int dpi = WindowDpi(dialog);
    RECT client{};
    GetClientRect(dialog, &client);
    // The status bar places and sizes itself on this message, so it comes before its height is
    // measured.
    SendMessageW(StatusBar1, WM_SIZE, 0, 0);
    RECT status{};
    GetWindowRect(StatusBar1, &status);
    const int statusHeight = status.bottom - status.top;
    // Top of the button strip: at 96 dpi, a client height of 607 and a status bar of 23 give 543.
    // It goes below zero in a very low window, and the page's height is then held at 0.
    const int panel = client.bottom - statusHeight - Scaled(PanelBasHeight, dpi);
    MoveWindow(WebBrowser1, 0, 0, client.right, std::max(0, panel), TRUE);
    const int fermerWidth = Scaled(75, dpi);
    const int imprimerWidth = Scaled(29, dpi);
    // "Fermer" kept centred, the print button 8 pixels from the right edge,
    // neither moving out of sight on the left.
    MoveWindow(ButtonFermer, std::max(0, static_cast<int>(client.right - fermerWidth) / 2),
               panel + Scaled(8, dpi), fermerWidth, Scaled(25, dpi), TRUE);
    MoveWindow(BitBtnImprimer,
               std::max(0, static_cast<int>(client.right) - imprimerWidth - Scaled(8, dpi)),
               panel + Scaled(8, dpi), imprimerWidth, Scaled(25, dpi), TRUE);
    SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(Fr(FormAideHtmTexts::Caption).c_str()));
    // Simple mode shows one text across the whole bar, the one set above under SB_SIMPLEID.
    SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);
}

void TFormAideHtm::BitBtnImprimerClick(HWND dialog) {
    // The system's print dialog, then the page in pages of the printer's
    // size; any failure is left without a message.
    PRINTDLGW print{};
    print.lStructSize = sizeof(print);
    print.hwndOwner = dialog;
    print.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    // Zero covers both a cancelled dialog and a failure.
    if (!PrintDlgW(&print) || print.hDC == nullptr) {
        return;
    }
    HDC printer = print.hDC;
    const std::wstring title = Fr(FormAideHtmTexts::Caption);
    DOCINFOW document{};
    document.cbSize = sizeof(document);
    document.lpszDocName = title.c_str();
    if (StartDocW(printer, &document) > 0) {
        // The whole sheet in printer pixels, unprintable edges included. At 600 dpi, 4960 pixels
        // become 11904 twips, 1440 to the inch.
        const int width = GetDeviceCaps(printer, PHYSICALWIDTH);
        const int height = GetDeviceCaps(printer, PHYSICALHEIGHT);
        const int dpiX = GetDeviceCaps(printer, LOGPIXELSX);
        const int dpiY = GetDeviceCaps(printer, LOGPIXELSY);
        FORMATRANGE range{};
        range.hdc = range.hdcTarget = printer;
        // In twips, with a margin of about 2 cm.
        range.rcPage = RECT{0, 0, MulDiv(width, 1440, dpiX), MulDiv(height, 1440, dpiY)};
        range.rc = RECT{1134, 1134, range.rcPage.right - 1134, range.rcPage.bottom - 1134};
        // From the first character to the end of the text; cpMin moves on with each page printed.
        range.chrg = CHARRANGE{0, -1};
        const LONG length = static_cast<LONG>(GetWindowTextLengthW(WebBrowser1));
        while (range.chrg.cpMin < length && StartPage(printer) > 0) {
            // Draws what fits in range.rc and returns the position of the first character left for
            // the next page.
            const LRESULT next =
                SendMessageW(WebBrowser1, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
            EndPage(printer);
            // Without progress the same page would be printed for ever, for instance when nothing
            // fits.
            if (next <= range.chrg.cpMin) {
                break;
            }
            range.chrg.cpMin = static_cast<LONG>(next);
        }
        // Frees what the control cached for this printer, once the last page is drawn.
        SendMessageW(WebBrowser1, EM_FORMATRANGE, FALSE, 0);
        EndDoc(printer);
    }
    // PD_RETURNDC makes the device context the caller's to delete; the two memory blocks from the
    // dialog are the caller's as well.
    DeleteDC(printer);
    if (print.hDevMode != nullptr) {
        GlobalFree(print.hDevMode);
    }
    if (print.hDevNames != nullptr) {
        GlobalFree(print.hDevNames);
    }
}
