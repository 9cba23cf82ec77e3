// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FConnexion.h"

#include <commctrl.h>

#include <algorithm>

#include "accounts/SecretMemory.h"
#include "app/CommandLine.h"
#include "forms/FormTexts.h"
#include "forms/WindowMessages.h"
#include "system/WideTextWindows.h"
#include "win32/Controls.h"
#include "win32/FFileDialog.h"
#include "win32/WinText.h"

namespace {

namespace T = FormConnexionTexts;

// The names of the kept choices in the registry key; the password has none.
constexpr const wchar_t* ServerValue = L"serveur";
constexpr const wchar_t* BaseValue = L"base";
constexpr const wchar_t* IdentityValue = L"identite";
constexpr const wchar_t* AuthorityValue = L"autorite";

// The width of the fields' column, and of the failure above them.
constexpr int FormWidth = 496;

// The height at 96 dpi that `text` takes in `font`, its lines broken at the
// form's width: the failure is said whole, however long.
int TextHeight(HWND dialog, HFONT font, const std::wstring& text, int dpi) {
    // The font must be selected into the DC before measuring, otherwise DrawTextW would measure
    // with the DC's default font. The old font goes back before the DC is released.
    HDC dc = GetDC(dialog);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT rect{0, 0, Scaled(FormWidth, dpi), 0};
    // DT_CALCRECT draws nothing: it keeps the given width for breaking lines and extends
    // rect.bottom to the height needed.
    DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(dialog, dc);
    // Back to 96 dpi units, because PlaceControl scales them again. At 144 dpi, 45 measured pixels
    // give 30, plus 2 of margin for rounding: 32.
    return MulDiv(rect.bottom, 96, dpi) + 2;
}

// A field's text as UTF-8, without the spaces around it.
std::string FieldText(HWND dialog, int id) {
    std::wstring text = WindowText(GetDlgItem(dialog, id));
    const std::size_t first = text.find_first_not_of(L" \t");
    // A field holding nothing but spaces and tabs counts as empty, so a blank server is refused
    // like a missing one.
    if (first == std::wstring::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(L" \t") - first + 1);
    return Utf8Text(text);
}

} // namespace

TFormConnexion::TFormConnexion(HWND owner) : Owner(owner) {
    Password.reserve(MaxPasswordLength); // its one buffer, never reallocated
}

TFormConnexion::~TFormConnexion() {
    WipePassword();
}

void TFormConnexion::WipePassword() {
    WipeSecret(Password);
}

// Runs the dialog once. `chosen` is written only when the user accepts; after a cancel the
// caller's value is unchanged. An accepted password stays in this object until TakePassword, the
// next Ask or the destructor.
bool TFormConnexion::Ask(const TDirectoryChoice& shown, const std::string& failure,
                         TDirectoryChoice& chosen) {
    WipePassword();
    // Both are set before RunModal because FormCreate reads them while it builds the controls.
    Shown = shown;
    Failure = failure;
    const INT_PTR answer =
        RunModal(Owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, Fr(T::Caption));
    if (answer != IDOK) {
        return false;
    }
    chosen = Chosen;
    return true;
}

// Copies no more than the caller's string can already hold, so that assign never reallocates and
// leaves a stray copy of the secret behind. The caller must therefore reserve enough beforehand:
// with a capacity of 15, a password of 20 bytes would be cut to 15.
void TFormConnexion::TakePassword(std::string& password) {
    password.assign(Password.data(), std::min(Password.size(), password.capacity()));
    WipePassword();
}

void TFormConnexion::FormShown(HWND dialog) {
    if (WhileShown) {
        WhileShown(dialog);
    }
}

void TFormConnexion::Command(HWND dialog, int id, int /*code*/) {
    // When the click is refused for want of a server, no other branch matches IDOK and the dialog
    // stays open.
    if (id == IDOK && ButtonConnexionClick(dialog)) {
        EndDialog(dialog, IDOK);
    } else if (id == IDCANCEL) {
        // Empties the password field before the dialog closes on a cancel.
        SetDlgItemTextW(dialog, IdEditMotDePasse, L"");
        EndDialog(dialog, IDCANCEL);
    } else if (id == IdButtonAutorite) {
        ButtonAutoriteClick(dialog);
    }
}

// The failure in red.
INT_PTR TFormConnexion::OtherMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // For this message lParam is the static control and wParam its DC. FALSE leaves every other
    // message and label to the default handling.
    if (message != WM_CTLCOLORSTATIC ||
        GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IdLabelEchec) {
        return FALSE;
    }
    // The default handling comes first, since it sets the DC's colours and returns the background
    // brush; the red set afterwards is kept, and the brush must still be returned.
    const auto colours = DefWindowProcW(dialog, message, wParam, lParam);
    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0xA0, 0x00, 0x00));
    return static_cast<INT_PTR>(colours);
}

void TFormConnexion::FormCreate(HWND dialog, int dpi) {
    // A server's words are shown as they are (SS_NOPREFIX: an & stays an &).
    const std::wstring failure = WideOf1252(Failure);
    HWND echec =
        CreateControl(dialog, L"STATIC", failure, SS_LEFT | SS_NOPREFIX, IdLabelEchec, Font);
    // Without a failure, room for the one line that an empty server says.
    const int failureHeight = Failure.empty() ? 15 : TextHeight(dialog, Font, failure, dpi);
    // Without a failure this is 12 + 15 + 8 = 35. The five rows of 28 then bring y to 175, the
    // buttons to 181 and the form's height to 218; a longer failure pushes everything down.
    const int top = 12 + failureHeight + 8;
    PlaceControl(echec, 12, 12, FormWidth, failureHeight, dpi);
    ShowWindow(echec, Failure.empty() ? SW_HIDE : SW_SHOW);
    struct TField {
        const char* Label;
        int Id;
        const std::string* Text;
        const char* Hint;
    };
    // The table keeps pointers to its texts, so this empty string needs a name that outlives the
    // loop. The password field starts empty each time.
    const std::string none;
    const TField fields[] = {
        {"&Serveur :", IdEditServeur, &Shown.Directory, T::ServerHint},
        {"&Base :", IdEditBase, &Shown.BaseDn, T::BaseHint},
        {"&Identité :", IdEditIdentite, &Shown.BindDn, T::IdentityHint},
        {"&Mot de passe :", IdEditMotDePasse, &none, nullptr},
        {"&Autorité (TLS) :", IdEditAutorite, &Shown.TlsCaFile, T::AuthorityHint}};
    int y = top;
    for (const TField& field : fields) {
        // Each label is created just before its edit: the & shortcut of a static control moves the
        // focus to the next control in creation order.
        HWND label = CreateControl(dialog, L"STATIC", Fr(field.Label), SS_LEFT, -1, Font);
        const DWORD password = field.Id == IdEditMotDePasse ? ES_PASSWORD : 0;
        HWND edit =
            CreateControl(dialog, L"EDIT", WideText(*field.Text),
                          ES_AUTOHSCROLL | WS_TABSTOP | password, field.Id, Font, WS_EX_CLIENTEDGE);
        if (field.Hint != nullptr) {
            SendMessageW(edit, EM_SETCUEBANNER, TRUE,
                         reinterpret_cast<LPARAM>(Fr(field.Hint).c_str()));
        }
        PlaceControl(label, 12, y + 3, 110, 15, dpi);
        // The authority field ends at 416 instead of 508, leaving room for the browse button at
        // 422.
        PlaceControl(edit, 126, y, field.Id == IdEditAutorite ? 290 : 382, 21, dpi);
        y += 28;
    }
    // The same limit as the buffer reserved in the constructor.
    SendDlgItemMessageW(dialog, IdEditMotDePasse, EM_LIMITTEXT, MaxPasswordLength, 0);
    HWND parcourir = CreateControl(dialog, L"BUTTON", Fr("Parcourir…"), BS_PUSHBUTTON | WS_TABSTOP,
                                   IdButtonAutorite, Font);
    // y is already past the last row, so 28 goes back to it; 1 more centres a button 23 high on a
    // field 21 high.
    PlaceControl(parcourir, 422, y - 28 - 1, 86, 23, dpi);
    HWND connexion = CreateControl(dialog, L"BUTTON", Fr("Se connecter"),
                                   BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, Font);
    HWND annuler =
        CreateControl(dialog, L"BUTTON", Fr("Annuler"), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, Font);
    PlaceControl(connexion, 326, y + 6, 88, 25, dpi);
    PlaceControl(annuler, 420, y + 6, 88, 25, dpi);
    FitFormToScreen(dialog, 520, y + 6 + 25 + 12, true);
    // The first field still to fill has the focus: the password after a
    // failure with an identity, the server otherwise.
    const bool toType = Shown.Directory.empty() || Shown.BindDn.empty();
    SetFocus(GetDlgItem(dialog, toType ? IdEditServeur : IdEditMotDePasse));
}

// Accepts the form only with a server. A refusal reuses the failure label, hidden or not, and
// leaves Chosen and Password as they were.
bool TFormConnexion::ButtonConnexionClick(HWND dialog) {
    if (FieldText(dialog, IdEditServeur).empty()) {
        HWND echec = GetDlgItem(dialog, IdLabelEchec);
        SetWindowTextW(echec, Fr(T::NoServer).c_str());
        ShowWindow(echec, SW_SHOW);
        SetFocus(GetDlgItem(dialog, IdEditServeur));
        return false;
    }
    // The values are positional: directory, base, identity, then authority, as in Load.
    Chosen = {FieldText(dialog, IdEditServeur), FieldText(dialog, IdEditBase),
              FieldText(dialog, IdEditIdentite), FieldText(dialog, IdEditAutorite)};
    // The password doesn't go through FieldText, which would trim its spaces and leave copies in
    // temporary strings.
    TakeTypedPassword(GetDlgItem(dialog, IdEditMotDePasse), Password);
    return true;
}

void TFormConnexion::ButtonAutoriteClick(HWND dialog) {
    const std::wstring file =
        ChooseFile(dialog, WindowText(GetDlgItem(dialog, IdEditAutorite)),
                   Fr(T::AuthorityFilterName), Fr(T::AuthorityFilterPatterns));
    // An empty result keeps the path already in the field.
    if (!file.empty()) {
        SetDlgItemTextW(dialog, IdEditAutorite, file.c_str());
    }
}

std::unique_ptr<TProgressView> TFormConnexion::ConnectingProgress() {
    return std::make_unique<TFormProgression>(Owner);
}

TDirectoryChoice TRegistryKeptConnection::Load() const {
    const auto kept = [this](const wchar_t* name) {
        wchar_t value[4096];
        // RegGetValueW takes the size in bytes and overwrites it, so it is set anew for each
        // value. A value that is missing, of another type or too long for the buffer reads as
        // empty.
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, Key.c_str(), name, RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS) {
            return std::string();
        }
        return Utf8Text(value);
    };
    return {kept(ServerValue), kept(BaseValue), kept(IdentityValue), kept(AuthorityValue)};
}

void TRegistryKeptConnection::Save(const TDirectoryChoice& choice) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return; // not kept: the dialog then shows what it shows the first time
    }
    const auto keep = [key](const wchar_t* name, const std::string& utf8) {
        const std::wstring value = WideText(utf8);
        // The size is in bytes and includes the terminating null: "ab" takes (2 + 1) * 2 = 6. An
        // empty choice is written too, replacing what was kept before.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    keep(ServerValue, choice.Directory);
    keep(BaseValue, choice.BaseDn);
    keep(IdentityValue, choice.BindDn);
    keep(AuthorityValue, choice.TlsCaFile);
    RegCloseKey(key);
}
