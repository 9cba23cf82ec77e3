#pragma once

#include <functional>
#include <string>

#include "reconcile/ChangeReport.h"

class TUserInterface;
class TWorkState;

// Writes one account's correction (login, new surname, new given names);
// false when it failed, after showing its own message.
using TWriteAccount = std::function<bool(const std::string& login, const std::string& surname,
                                         const std::string& givenNames)>;

// Writes every pending row in display order, stopping at the first failure;
// written rows take their new names and turn green. Ends with the counts and
// the summary message.
TChangeReport ApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteAccount& write);

// "Effectuer les changements dans le serveur": asks first when rows are pending.
TChangeReport Button1Click(TWorkState& state, TUserInterface& ui, const TWriteAccount& write);

// The close request: false keeps the window open. Asks, writes and asks again
// while rows are pending.
bool FormCloseQuery(TWorkState& state, TUserInterface& ui, const TWriteAccount& write,
                    TChangeReport& report);
