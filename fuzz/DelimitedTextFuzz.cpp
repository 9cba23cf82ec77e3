// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Any file read as a delimited text table: the header's columns, every data
// line's values and the field-name help's names and examples, in each
// encoding, without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/DelimitedText.h"
#include "import/HeaderFieldNames.h"
#include "text/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto encoding = static_cast<TextEncoding>(data[0] % 4);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> lines = SplitLines(bytes);
    if (lines.empty()) {
        return 0;
    }
    const std::string header = ConvertToWindows1252(lines[0], encoding);
    const TDelimitedFormat format = DelimitedFormatOf(header);
    const int column = FindColumn(header, "NOM", format);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string line = ConvertToWindows1252(lines[i], encoding);
        for (int c = -1; c < 4; ++c) {
            ColumnValue(line, c, format);
        }
        ColumnValue(line, column, format);
    }
    TFieldNameHelp help;
    ListFieldNames(header, help);
    if (help.ErrorText.empty() == help.Names.empty()) {
        std::abort(); // names listed, or an error: never both, never neither
    }
    for (int position = 0; position < static_cast<int>(help.Names.size()); ++position) {
        if (FieldExamples(lines, position, encoding).size() > 99) {
            std::abort();
        }
    }
    return 0;
}
