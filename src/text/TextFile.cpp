// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/TextFile.h"

// Cuts text into lines without copying: TLineReader hands out views and moves pos_ past each line
// break, SplitLines copies the views into strings, and ReadTextFile does so for a whole file. The
// views point into the caller's text, which must outlive them.
TLineReader::TLineReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

bool TLineReader::Next(std::string_view& line) {
    if (pos_ >= text_.size()) {
        return false;
    }
    // Two searches for one byte each: find_first_of would test every byte
    // of the line against each of the two.
    std::size_t end = text_.find('\n', pos_);
    // Looked for only before the LF found above, so a CR found here is the nearer break.
    const std::size_t carriageReturn =
        text_.substr(0, end == std::string_view::npos ? text_.size() : end).find('\r', pos_);
    if (carriageReturn != std::string_view::npos) {
        end = carriageReturn;
    }
    if (end == std::string_view::npos) {
        line = text_.substr(pos_);
        pos_ = text_.size();
        return true;
    }
    line = text_.substr(pos_, end - pos_);
    // In "a\r\nb" the line ends at 1 and the next starts at 3. "\n\r" counts as two breaks, with
    // an empty line between them.
    pos_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    TLineReader reader(text);
    for (std::string_view line; reader.Next(line);) {
        lines.emplace_back(line);
    }
    return lines;
}

int ReadTextFile(const std::string& path, std::vector<std::string>& lines) {
    // Cleared first, so that a failed read leaves no lines from an earlier file.
    lines.clear();
    std::string bytes;
    const int error = ReadWholeFile(path, bytes);
    if (error != 0) {
        return error;
    }
    lines = SplitLines(bytes);
    return 0;
}
