// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

#include "import/PersonFile.h"

// One person read from a school export.
struct TUserXML {
    std::string Surname;
    std::string GivenName1;
    std::string GivenName2;
    std::string GivenName3;
    std::string BirthDate;
};

// A staff birth date written YYYY-MM-DD becomes DD/MM/YYYY; any other text
// is kept.
std::string ReorderStaffDate(std::string_view date);

// Reads the persons of a school export: the student export when the file has
// its data and student list elements, otherwise the staff export. Fails with
// the file's system error code, or ErrorInvalidData when it is not
// acceptable XML or lacks the staff export's elements, and the message to
// show (where the XML is wrong, with its line).
TPersonFile ReadSchoolExportFile(const std::string& fileName);
