#pragma once

#include <string>
#include <string_view>

#include "reconcile/ChangeReport.h"

class TUserInterface;
class TWorkState;

// The extension of a file name: from its last period, when that period comes
// after the last folder separator ('/', '\\' or ':'); otherwise empty.
std::string_view FileExtension(std::string_view fileName);

// What "Ouvrir" does with the chosen person file: an .xml file (extension in
// any case) goes to the school export importers, any other to the delimited
// text import. Nothing is ever written to the directory.
TChangeReport OpenPersonFile(TWorkState& state, TUserInterface& ui, const std::string& fileName);
