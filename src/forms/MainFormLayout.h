// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>
#include <string_view>

// Where the reconciliation window's controls stand, in pixels at 96 dpi, in
// its 863 x 497 client area as designed. The window is a stack of bands
// docked from the top (Panel1, Panel2, the upper panel with its two group
// boxes, then the account list's group, which takes what is left) and from the
// bottom (Panel3, the status bar); the controls inside a band keep their
// place from its top-left corner, whatever the window's size.
namespace MainFormLayout {
inline constexpr int ClientWidth = 863;
inline constexpr int ClientHeight = 497;
inline constexpr int Panel1Height = 29;
inline constexpr int Panel2Height = 72;
inline constexpr int PanelHautHeight = 168; // GroupBox3 and GroupBox4, side by side
inline constexpr int GroupBox3Width = 461;
inline constexpr int SplitterSize = 3;
inline constexpr int Panel3Height = 37;
inline constexpr int StatusBarHeight = 19;
inline constexpr int StatusPanel0Width = 240;
inline constexpr int StatusPanel1Width = 300;

// The status bar's panels for a bar `width` wide (all in the same pixels):
// the version's 240, the directory's name what its text needs as long as the
// hints keep their 300, and the hints, which are long, all the rest.
struct TStatusWidths {
    int Panel0;
    int Panel1;
    int Directory;
};
constexpr TStatusWidths StatusWidths(int width, int panel0, int panel1Least,
                                     int directoryTextWidth) {
    const int room = width - panel0 - panel1Least;
    const int directory = directoryTextWidth < room ? directoryTextWidth : (room > 0 ? room : 0);
    return {panel0, width - panel0 - directory, directory};
}
// The edit box starts here, or where the label before it ends in the face
// that stands in for MS Sans Serif, a gap after it.
inline constexpr int EditNomFichLeft = 236;
inline constexpr int EditNomFichGap = 7;
} // namespace MainFormLayout

// The band a control is placed in.
enum class TBand {
    Panel2,
    GroupBox3,
    GroupBoxResume, // inside GroupBox3, at its bottom
    Panel3,
};

// A control's place in its band.
struct TControlPlace {
    std::string_view Name;
    TBand Band;
    int Left;
    int Top;
    int Width;
    int Height;
};

// Every control placed by hand; the bands dock the rest. Image2, Image4,
// Image5 and Image3 are the dots before the four counters.
inline constexpr std::array<TControlPlace, 19> MainFormPlaces{{
    {"EditNomFich", TBand::Panel2, 236, 4, 389, 21},
    {"ButtonOuvrir", TBand::Panel2, 632, 4, 61, 21},
    {"Button3", TBand::GroupBox3, 12, 20, 337, 25},
    {"Button6", TBand::GroupBox3, 12, 48, 337, 25},
    {"ButtonNomsProches", TBand::GroupBox3, 355, 20, 94, 53},
    {"GroupBoxResume", TBand::GroupBox3, 2, 168 - 74 - 2, 457, 74},
    {"Image2", TBand::GroupBoxResume, 12, 21, 16, 16},
    {"Image4", TBand::GroupBoxResume, 12, 41, 16, 16},
    {"Image5", TBand::GroupBoxResume, 208, 21, 16, 16},
    {"Image3", TBand::GroupBoxResume, 208, 41, 16, 16},
    {"LabelRienAFaire", TBand::GroupBoxResume, 32, 22, 172, 13},
    {"LabelDejaBon", TBand::GroupBoxResume, 32, 42, 172, 13},
    {"LabelAFaireMineur", TBand::GroupBoxResume, 228, 24, 221, 13},
    {"LabelAFaire", TBand::GroupBoxResume, 228, 42, 221, 13},
    {"Button1", TBand::Panel3, 88, 8, 277, 21},
    {"Button2", TBand::Panel3, 380, 8, 150, 21},
    {"Button4", TBand::Panel3, 540, 8, 150, 21},
    {"Label3", TBand::Panel2, 0, 33, MainFormLayout::ClientWidth, 27},
    {"Bevel1", TBand::Panel2, 0, 60, MainFormLayout::ClientWidth, 2},
}};

// The place of the control of that name; a name missing from the table is a
// mistake of the program's, which stops the build where it is constant.
constexpr const TControlPlace& PlaceOf(std::string_view name) {
    for (const TControlPlace& place : MainFormPlaces) {
        if (place.Name == name) {
            return place;
        }
    }
    throw "no such control";
}

// The top-left corner of a band in the designed client area.
constexpr int BandLeft(TBand band) {
    return band == TBand::GroupBoxResume ? PlaceOf("GroupBoxResume").Left : 0;
}
constexpr int BandTop(TBand band) {
    using namespace MainFormLayout;
    switch (band) {
    case TBand::Panel2:
        return Panel1Height;
    case TBand::GroupBox3:
        return Panel1Height + Panel2Height;
    case TBand::GroupBoxResume:
        return Panel1Height + Panel2Height + PlaceOf("GroupBoxResume").Top;
    case TBand::Panel3:
        return ClientHeight - StatusBarHeight - Panel3Height;
    }
    return 0;
}
