// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows window, driven through its events and its controls' own
// messages as the user's clicks would send them, over the demo directory.
#include "win32/FConcordix.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "accounts/AccountDirectory.h"
#include "app/CommandLine.h"
#include "forms/FormTexts.h"
#include "reconcile/BirthDates.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"
#include "text/Windows1252.h"
#include "win32/Controls.h"
#include "win32/FAidehtml.h"
#include "win32/FChercheChamp.h"
#include "win32/FMotDePasse.h"
#include "win32/FProgression.h"
#include "win32/Win32UserInterface.h"
#include "win32/WinText.h"

namespace {

const std::string Demo = std::string(CONCORDIX_FIXTURES) + "/../../demo/";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Answers from a script and, at each question and message, first runs Check:
// what the window shows at that moment.
class TCheckingAnswers : public TScriptedUserInterface {
public:
    std::function<void()> Check = [] {};

    void ShowMessage(const std::string& text) override {
        Check();
        TScriptedUserInterface::ShowMessage(text);
    }
    Answer AskConfirmation(const std::string& text) override {
        Check();
        return TScriptedUserInterface::AskConfirmation(text);
    }
    Answer AskOuiNonAnnuler(const std::string& text) override {
        Check();
        return TScriptedUserInterface::AskOuiNonAnnuler(text);
    }
};

std::wstring Cell(HWND list, int row, int column) {
    wchar_t text[256] = L"";
    ListView_GetItemText(list, row, column, text, 256);
    return text;
}

int MarkShown(HWND list, int row) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ListView_GetItem(list, &item);
    return item.iImage;
}

void Notify(HWND form, HWND control, UINT code, NMHDR& header) {
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    SendMessageW(form, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

class FConcordixWindowsTest : public testing::Test {
protected:
    TTempFolder folder;
    TCheckingAnswers ui;
    std::string directory;
    std::unique_ptr<TFormConcordix> form;

    void SetUp() override {
        directory = folder.Write("annuaire.ldif", ReadFile(Demo + "annuaire-demo.ldif"));
        TDirectoryOptions options;
        options.Directory = directory;
        std::unique_ptr<TAccountDatabase> database;
        ASSERT_EQ(OpenAccountDatabase(options, database), 0);
        form = std::make_unique<TFormConcordix>(std::move(database), 0, &ui);
        ASSERT_NE(form->Handle(), nullptr);
    }
    void TearDown() override {
        ui.DefaultAnswer = Answer::No; // close without writing
        form.reset();
    }

    int AccountRow(const std::string& login) const {
        const auto& rows = form->State().Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Login == login) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The middle of a row of a list, in its client area.
    POINT RowPoint(HWND list, int row) const {
        ListView_EnsureVisible(list, row, FALSE);
        RECT rect{};
        ListView_GetItemRect(list, row, &rect, LVIR_BOUNDS);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    std::wstring Text(HWND control) const {
        wchar_t text[512] = L"";
        GetWindowTextW(control, text, 512);
        return text;
    }
    // The lists, counters and tooltips show exactly what the core holds.
    void ExpectWindowShowsTheState() const {
        const TWorkState& state = form->State();
        ASSERT_EQ(ListView_GetItemCount(form->ListViewRebus),
                  static_cast<int>(state.NotFound().size()));
        for (std::size_t row = 0; row < state.NotFound().size(); ++row) {
            const TNotFoundRow& person = state.NotFound()[row];
            EXPECT_EQ(Cell(form->ListViewRebus, static_cast<int>(row), 0),
                      WideOf1252(person.Surname));
            EXPECT_EQ(Cell(form->ListViewRebus, static_cast<int>(row), 1),
                      WideOf1252(person.GivenNames));
        }
        ASSERT_EQ(ListView_GetItemCount(form->ListViewUsers),
                  static_cast<int>(state.Accounts().size()));
        for (std::size_t row = 0; row < state.Accounts().size(); ++row) {
            const TAccountRow& account = state.Accounts()[row];
            const int shown = static_cast<int>(row);
            EXPECT_EQ(Cell(form->ListViewUsers, shown, 0), WideOf1252(account.Login));
            EXPECT_EQ(Cell(form->ListViewUsers, shown, 4),
                      account.HasPerson ? WideOf1252(account.NewSurname) : std::wstring());
            EXPECT_EQ(MarkShown(form->ListViewUsers, shown), static_cast<int>(account.Mark));
        }
        EXPECT_EQ(Text(form->LabelRienAFaire), WideOf1252(state.LabelRienAFaire()));
        EXPECT_EQ(Text(form->LabelDejaBon), WideOf1252(state.LabelDejaBon()));
        EXPECT_EQ(Text(form->LabelAFaireMineur), WideOf1252(state.LabelAFaireMineur()));
        EXPECT_EQ(Text(form->LabelAFaire), WideOf1252(state.LabelAFaire()));
        EXPECT_EQ(form->ToolTipText(form->ListViewUsers), WideOf1252(state.AccountsTooltip()));
        EXPECT_EQ(form->ToolTipText(form->ListViewRebus), WideOf1252(state.NotFoundTooltip()));
    }
    void ImportStudents() { form->OpenFile(Fr((Demo + "ElevesSansAdresses.xml").c_str())); }
    void ClickColumn(HWND list, int column) {
        NMLISTVIEW click{};
        click.iItem = -1;
        click.iSubItem = column;
        Notify(form->Handle(), list, LVN_COLUMNCLICK, click.hdr);
    }
    void PressDelete() {
        NMLVKEYDOWN key{};
        key.wVKey = VK_DELETE;
        Notify(form->Handle(), form->ListViewUsers, LVN_KEYDOWN, key.hdr);
    }
    void Click(HWND button) {
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
};

TEST_F(FConcordixWindowsTest, StartUpShowsTheAccountsTheCountersAndTheTexts) {
    EXPECT_EQ(Text(form->Handle()), Fr(FormConcordixTexts::Caption));
    EXPECT_EQ(Text(form->Button1), Fr("Effectuer les changements dans le serveur"));
    EXPECT_EQ(Text(form->GroupBoxResume), Fr("Travail à faire"));
    EXPECT_EQ(ListView_GetItemCount(form->ListViewUsers), 39);
    EXPECT_EQ(Text(form->LabelRienAFaire), Fr("39 comptes à ne pas changer"));
    EXPECT_EQ(Text(form->LabelAFaire), Fr("0 modification importante"));
    EXPECT_EQ(form->ToolTipText(form->ListViewUsers), L"Aucun nom");
    EXPECT_EQ(form->ToolTipText(form->ListViewRebus), L"");
    EXPECT_EQ(form->StatusText(0), L"");
    // The columns' headers and widths at the window's resolution.
    wchar_t header[64] = L"";
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = header;
    column.cchTextMax = 64;
    ListView_GetColumn(form->ListViewUsers, 2, &column);
    EXPECT_EQ(std::wstring(header), Fr("Prénoms actuels"));
    EXPECT_EQ(column.cx, Scaled(180, WindowDpi(form->Handle())));
    EXPECT_TRUE(ui.Messages.empty());
    ExpectWindowShowsTheState();

    ImportStudents();
    EXPECT_EQ(form->ToolTipText(form->ListViewUsers), L"Nombre de personnes : 39");
    EXPECT_GT(ListView_GetItemCount(form->ListViewRebus), 0);
    EXPECT_EQ(Cell(form->ListViewUsers, 0, 4), L"ADAM");
    ExpectWindowShowsTheState();
}

TEST_F(FConcordixWindowsTest, AFailedOpeningShowsOneBoxAndTheWindowStillOpens) {
    TScriptedUserInterface failed;
    TFormConcordix window(nullptr, 1722, &failed);
    ASSERT_EQ(failed.Messages.size(), 1u);
    EXPECT_EQ(
        failed.Messages[0].rfind("Erreur lors de la lecture des utilisateurs du domaine.\n", 0),
        0u);
    EXPECT_EQ(ListView_GetItemCount(window.ListViewUsers), 0);
    EXPECT_EQ(Text(window.LabelRienAFaire), Fr("0 compte à ne pas changer"));
}

TEST_F(FConcordixWindowsTest, ImportingACsvAsksTheEncoding) {
    ui.Encoding = EncodingUtf8;
    form->OpenFile(Fr((Demo + "eleves.csv").c_str()));
    ASSERT_FALSE(ui.Shown.empty());
    EXPECT_EQ(ui.Shown.front(), "encoding");
    EXPECT_GT(form->State().Accounts()[static_cast<std::size_t>(AccountRow("adam.l"))].HasPerson,
              0);
    ExpectWindowShowsTheState();
}

TEST_F(FConcordixWindowsTest, FocusHintsAndTheirEnd) {
    const struct {
        HWND control;
        const char* hint;
    } cases[] = {
        {form->EditNomFich, "Tapez le chemin ou cliquez sur \"Ouvrir\" pour choisir un fichier "
                            "à importer"},
        {form->Button1, "Effectue les modifications des noms dans dans votre serveur KOVA"},
        {form->ListViewRebus, "Faites glissez vers la liste des utilisateurs KOVA"},
        {form->Button4, "Donne une fenêtre d'aide et de conseils sur l'utilisation de ce "
                        "programme"},
    };
    ShowWindow(form->Handle(), SW_SHOW);
    SetForegroundWindow(form->Handle());
    for (const auto& c : cases) {
        SetFocus(c.control);
        EXPECT_EQ(form->StatusText(1), Fr(c.hint));
    }
    SetFocus(form->Handle());
    EXPECT_EQ(form->StatusText(1), L"");
    EXPECT_EQ(form->StatusText(0), L"");
}

TEST_F(FConcordixWindowsTest, AMonitorOfAnotherResolutionScalesTheWindow) {
    const int dpi = WindowDpi(form->Handle());
    const int moved = dpi * 5 / 4;
    RECT suggested{0, 0, 1200, 800};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(moved, moved),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(ListView_GetColumnWidth(form->ListViewUsers, 2), Scaled(180, dpi) * moved / dpi);
    RECT button{};
    GetWindowRect(form->Button1, &button);
    EXPECT_EQ(button.right - button.left, Scaled(277, moved));
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(ListView_GetImageList(form->ListViewUsers, LVSIL_SMALL), &width, &height);
    EXPECT_EQ(width, Scaled(16, moved));
}

TEST_F(FConcordixWindowsTest, DifferentBirthDatesStandOutInTheRowsTooltip) {
    ImportStudents();
    // NOUVEAU Arthur, born 09/09/2012, onto a free account of another date.
    int person = -1;
    for (std::size_t i = 0; i < form->State().NotFound().size(); ++i) {
        if (form->State().NotFound()[i].Surname == "NOUVEAU") {
            person = static_cast<int>(i);
        }
    }
    ASSERT_GE(person, 0);
    const int free = AccountRow("henry.a");
    TFormConcordix::SelectRow(form->ListViewRebus, person);
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, free));
    const TAccountRow& row = form->State().Accounts()[static_cast<std::size_t>(free)];
    ASSERT_TRUE(BirthDatesDiffer(row));

    const POINT point = RowPoint(form->ListViewUsers, free);
    SendMessageW(form->ListViewUsers, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    EXPECT_EQ(form->ToolTipText(form->ListViewUsers), WideOf1252(BirthDatesDifferText(row)));
    const POINT other = RowPoint(form->ListViewUsers, AccountRow("adam.l"));
    SendMessageW(form->ListViewUsers, WM_MOUSEMOVE, 0, MAKELPARAM(other.x, other.y));
    EXPECT_EQ(form->ToolTipText(form->ListViewUsers), WideOf1252(form->State().AccountsTooltip()));
}

TEST_F(FConcordixWindowsTest, TabOrder) {
    const std::vector<HWND> expected{
        form->EditNomFich,       form->ButtonOuvrir,  form->Button3,       form->Button6,
        form->ButtonNomsProches, form->ListViewRebus, form->ListViewUsers, form->Button1,
        form->Button2,           form->Button4};
    std::vector<HWND> order{form->EditNomFich};
    for (HWND next = form->EditNomFich; order.size() < expected.size();) {
        next = GetNextDlgTabItem(form->Handle(), next, FALSE);
        if (next == form->EditNomFich) {
            break;
        }
        order.push_back(next);
    }
    EXPECT_EQ(order, expected);
}

TEST_F(FConcordixWindowsTest, TheThreePairingCommandsAndTheWrite) {
    ImportStudents();
    std::vector<int> notFoundAtEachBox;
    ui.Check = [&] {
        ExpectWindowShowsTheState();
        notFoundAtEachBox.push_back(ListView_GetItemCount(form->ListViewRebus));
    };
    ui.DefaultAnswer = Answer::Yes;
    Click(form->Button6);
    EXPECT_TRUE(IsWindowEnabled(form->Button6));
    ASSERT_GE(notFoundAtEachBox.size(), 3u); // two questions at least, then the message
    for (std::size_t i = 1; i < notFoundAtEachBox.size(); ++i) {
        EXPECT_EQ(notFoundAtEachBox[i], notFoundAtEachBox[i - 1] - 1) << "box " << i;
    }
    Click(form->Button3);
    ui.Answers = {Answer::Cancel};
    Click(form->ButtonNomsProches);
    EXPECT_TRUE(IsWindowEnabled(form->ButtonNomsProches));
    EXPECT_NE(ui.Messages.back().find("noms proches"), std::string::npos);

    ui.Answers = {Answer::Yes};
    Click(form->Button1);
    EXPECT_FALSE(form->State().HasPendingChanges());
    EXPECT_EQ(ui.Messages.back().rfind("0 suppression effectu\xE9"
                                       "e\n",
                                       0),
              0u);
    EXPECT_EQ(Text(form->LabelAFaire).rfind(L"0 ", 0), 0u);
    ExpectWindowShowsTheState();
}

TEST_F(FConcordixWindowsTest, DropsBetweenTheListsAndTheDeleteKey) {
    ImportStudents();
    const int rebusRows = ListView_GetItemCount(form->ListViewRebus);
    // From the not-found list onto a free account row.
    const int free = AccountRow("henry.a");
    TFormConcordix::SelectRow(form->ListViewRebus, 0);
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, free));
    EXPECT_TRUE(form->State().Accounts()[static_cast<std::size_t>(free)].HasPerson);
    EXPECT_EQ(ListView_GetItemCount(form->ListViewRebus), rebusRows - 1);
    const std::wstring moved = form->StatusText(1);
    EXPECT_EQ(moved.substr(moved.size() - 22), Fr(" vient d'être déplacé."));

    // From one account row to another free one.
    const int other = AccountRow("michel.a");
    TFormConcordix::SelectRow(form->ListViewUsers, free);
    form->ListViewUsersDragDrop(form->ListViewUsers, RowPoint(form->ListViewUsers, other));
    EXPECT_FALSE(form->State().Accounts()[static_cast<std::size_t>(free)].HasPerson);
    EXPECT_TRUE(form->State().Accounts()[static_cast<std::size_t>(other)].HasPerson);

    // Onto a taken row: only the status text.
    TFormConcordix::SelectRow(form->ListViewRebus, 0);
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, other));
    EXPECT_EQ(form->StatusText(1), L"Supprimez avant d'en placer un autre");

    // From the account list onto the second not-found row: inserted there.
    TFormConcordix::SelectRow(form->ListViewUsers, other);
    form->ListViewRebusDragDrop(form->ListViewUsers, RowPoint(form->ListViewRebus, 1));
    EXPECT_EQ(ListView_GetItemCount(form->ListViewRebus), rebusRows);
    EXPECT_FALSE(form->State().Accounts()[static_cast<std::size_t>(other)].HasPerson);

    // The not-found list refuses its own rows; the account list takes both.
    EXPECT_FALSE(form->ListViewRebusDragOver(form->ListViewRebus));
    EXPECT_TRUE(form->ListViewUsersDragOver(form->ListViewRebus));
    EXPECT_FALSE(form->ListViewUsersDragOver(form->EditNomFich));

    // The Delete key frees the selected row, which stays selected.
    const int row = AccountRow("adam.l");
    TFormConcordix::SelectRow(form->ListViewUsers, row);
    PressDelete();
    EXPECT_FALSE(form->State().Accounts()[static_cast<std::size_t>(row)].HasPerson);
    EXPECT_EQ(ListView_GetItemCount(form->ListViewRebus), rebusRows + 1);
    EXPECT_EQ(TFormConcordix::SelectedRow(form->ListViewUsers), row);
    ExpectWindowShowsTheState();
}

TEST_F(FConcordixWindowsTest, HeaderClicksSortAndKeepTheSelection) {
    ImportStudents();
    TFormConcordix::SelectRow(form->ListViewUsers, AccountRow("thomas.j"));
    TFormConcordix::SelectRow(form->ListViewRebus, 2);
    const TNotFoundRow person = form->State().NotFound()[2];
    ClickColumn(form->ListViewUsers, 0);
    EXPECT_EQ(form->StatusText(1),
              Fr("La liste des utilisateurs KOVA vient d'être rangée suivant les icônes"));
    EXPECT_EQ(form->State().Accounts().front().Mark, MarkUnchanged);
    EXPECT_EQ(form->State().Accounts().back().Mark, MarkMajorChange);
    EXPECT_EQ(TFormConcordix::SelectedRow(form->ListViewUsers), AccountRow("thomas.j"));
    ClickColumn(form->ListViewUsers, 0);
    EXPECT_EQ(form->State().Accounts().front().Login, "adam.l");
    ClickColumn(form->ListViewRebus, 1);
    const int selected = TFormConcordix::SelectedRow(form->ListViewRebus);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(form->State().NotFound()[static_cast<std::size_t>(selected)].GivenNames,
              person.GivenNames);
    ClickColumn(form->ListViewRebus, 2);
    EXPECT_EQ(form->StatusText(1), L"Pas de tri en fonction des dates");
    ExpectWindowShowsTheState();
}

TEST_F(FConcordixWindowsTest, TheWriteIsJournaledAndItsRunNamedInTheStatusBar) {
    const std::string journal = folder / "journal.jsonl";
    form->SetJournal(journal, directory);
    ImportStudents();
    ui.Answers = {Answer::Yes};
    Click(form->Button1);
    EXPECT_FALSE(form->State().HasPendingChanges());
    const std::wstring status = form->StatusText(1);
    ASSERT_EQ(status.rfind(L"Journal : ", 0), 0u);
    EXPECT_NE(ReadFile(journal).find("\"run\":\"" + FromWide(status.substr(10)) + "\""),
              std::string::npos);
}

TEST_F(FConcordixWindowsTest, TheCloseQuestion) {
    ImportStudents();
    ASSERT_TRUE(form->State().HasPendingChanges());
    const std::string before = ReadFile(directory);
    ui.Answers = {Answer::Cancel};
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(form->Handle()));
    EXPECT_NE(ui.Shown.back().find("confirmation: Des modifications ont "), std::string::npos);
    EXPECT_EQ(ReadFile(directory), before);

    ui.Answers = {Answer::Yes};
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_FALSE(form->State().HasPendingChanges());
    EXPECT_NE(ReadFile(directory).find("displayName:: REFWSUQgTMOpYQ=="), std::string::npos)
        << "DAVID Léa";
}

TEST_F(FConcordixWindowsTest, TheProgressOfALongRunCanBeCancelled) {
    // The clock moves a second at each look: the window shows at once.
    auto now = std::chrono::steady_clock::now();
    TFormProgression progress(form->Handle(), [&now] { return now += std::chrono::seconds(1); });
    TProgress step;
    step.Total = 10;
    step.Login = "adam.l";
    EXPECT_TRUE(progress.Show(step)); // the run starts
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(progress.Show(step)); // it lasts: the window shows
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(form->Handle()));
    SendMessageW(progress.Window(), WM_COMMAND, IDCANCEL, 0);
    step.Done = 1;
    EXPECT_FALSE(progress.Show(step));
    progress.End();
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST(FChercheChampWindowsTest, ListsTheFieldsWithExamplesAndReturnsTheChoice) {
    TTempFolder folder;
    const std::string file = folder.Write("personnes.csv", "NOM;Prénom 2;NAISSANCE\n"
                                                           "DUPONT;Jean;01/02/2003\n"
                                                           "MARTIN; Léa ;04/05/2006\n");
    TFormChercheChampSansAAF dialog(nullptr);
    std::vector<std::wstring> names;
    std::vector<std::wstring> examples;
    dialog.WhileShown = [&](HWND shown) {
        const int count =
            static_cast<int>(SendMessageW(dialog.ListBoxNomChamps, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[64] = L"";
            SendMessageW(dialog.ListBoxNomChamps, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        // The default name is selected and its examples shown, with their spaces.
        const int shownExamples =
            static_cast<int>(SendMessageW(dialog.ListBoxExemples, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < shownExamples; ++i) {
            wchar_t text[64] = L"";
            SendMessageW(dialog.ListBoxExemples, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            examples.push_back(text);
        }
        SendMessageW(shown, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dialog.ChooseFieldName(file, "Titre", "Aide", Win1252("PRéNOM 2"), EncodingUtf8),
              Win1252("PRéNOM 2"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"NOM", Fr("PRéNOM 2"), L"NAISSANCE"}));
    EXPECT_EQ(examples, (std::vector<std::wstring>{L"Jean", Fr(" Léa ")}));

    // Annuler: the default name.
    dialog.WhileShown = [](HWND shown) { SendMessageW(shown, WM_COMMAND, IDCANCEL, 0); };
    EXPECT_EQ(dialog.ChooseFieldName(file, "Titre", "Aide", "NOM", EncodingUtf8), "NOM");
}

TEST(FAidehtmlWindowsTest, ThePageOfTheProgramIsShownAsRtf) {
    // The test program holds no page: the window shows an empty one.
    EXPECT_EQ(TFormAideHtm::PageRtf(), "");
}

} // namespace

namespace {

// Types `Typed` into the password dialog once it shows, then presses OK
// (or Annuler when `Cancel`).
std::wstring Typed;
bool Cancel = false;

void CALLBACK AnswerPasswordDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowW(nullptr, Fr(PasswordTexts::Caption).c_str());
    if (dialog == nullptr) {
        return;
    }
    KillTimer(nullptr, timer);
    HWND edit = FindWindowExW(dialog, nullptr, L"EDIT", nullptr);
    EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD, 0);
    SetWindowTextW(edit, Typed.c_str());
    SendMessageW(dialog, WM_COMMAND, Cancel ? IDCANCEL : IDOK, 0);
}

TEST(FMotDePasseWindowsTest, TheTypedPasswordLandsInItsRoomAsUtf8) {
    for (const bool cancel : {false, true}) {
        Typed = Fr("sécret");
        Cancel = cancel;
        std::string password;
        password.reserve(MaxPasswordLength);
        const char* before = password.data();
        SetTimer(nullptr, 0, 10, AnswerPasswordDialog);
        EXPECT_EQ(AskPassword(nullptr, "cn=admin", password), !cancel);
        EXPECT_EQ(password, cancel ? ""
                                   : "s\xC3\xA9"
                                     "cret");
        EXPECT_EQ(password.data(), before); // never moved: no copy left behind
    }
}

} // namespace
