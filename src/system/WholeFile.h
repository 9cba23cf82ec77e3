// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Reading files. Every path is UTF-8, as the system's own paths are on Linux;
// on Windows it is converted to the system's wide characters at the call.

// Reads a whole regular file: 0, or a Windows error code (2 file not found,
// 3 path not found, 5 access denied, ErrorNotARegularFile for a folder, a
// device, a pipe or a socket, ...) with `bytes` left empty. A file being
// replaced meanwhile is read whole, old or new.
int ReadWholeFile(const std::string& path, std::string& bytes);

// Reads the whole standard input, bytes as they come (on Windows, once
// PrepareStandardStreams made it binary), up to its first NUL byte, which
// ends the text: 0, or a Windows error code.
int ReadStandardInput(std::string& bytes);

// Takes the bytes handed to it, in order: false when it could not or wants
// no more (the reason is kept by whoever made it).
using TByteSink = std::function<bool(std::string_view bytes)>;

// Reads a regular file piece by piece, in order, without holding it whole:
// `onPiece` may stop the reading by returning false. 0 or a Windows error
// code, as ReadWholeFile.
int ReadFilePieces(const std::string& path, const TByteSink& onPiece);

// Whether the file opens for reading, as a file and not a folder: tells a
// failed opening from a failed reading.
bool OpensForReading(const std::string& path);

// Reads the first line of a file, or of a pipe, byte by byte up to its line
// break: nothing after it is read, no buffer holds a copy of it, and a file
// without line breaks (/dev/zero) is not read endlessly. 0, ErrorInvalidData
// for a line longer than `maxLength` or holding a NUL byte, or the Windows
// error code of opening or reading; on a fault `line` holds what was read
// before it, for the caller to wipe.
int ReadFirstLine(const std::string& path, std::size_t maxLength, std::string& line);
// ReadFirstLine's rule for each byte read, shared by both systems: false
// once the line is over, `status` then saying whether it is whole.
bool AddToFirstLine(std::string& line, char c, std::size_t maxLength, int& status);
