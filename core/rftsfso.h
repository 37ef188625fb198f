#pragma once

#include "core/list_file_lines.h"
#include "platform/environment.h"

#include <QString>

#include <vector>

// Reading list files. Both readers decode a file line by line in the same
// way, so the preview shows the characters the creation run works on: a line
// whose bytes are valid UTF-8 is read as UTF-8, any other line as Windows-1252,
// one byte to one character. A line that begins with a UTF-8 byte-order mark
// is read byte by byte too, so the mark arrives as three characters; a file
// that starts with one, or is UTF-16, keeps failing the first-line test.
//
// CR LF, LF and a lone CR end a line; the break is not part of the line, and
// a break at the very end of the file adds no empty line. A zero byte stays in
// the line as character U+0000.
//
// Paths translate with the environment given.
//
// Failures (53 "File not found", 70 "Permission denied", 75 for a folder or a
// special file, ...) reach the caller as Platform::FsError; nothing partial
// is returned.
namespace RFTSFSO {

// The file's lines in order. Never empty: an empty file gives one empty line.
ListFileLines ReadLines(const Platform::Environment& env, const QString& path);

// The file's text in pieces of 65,536 characters (the last one shorter),
// breaks included as they stand. Never empty: an empty file gives one empty
// piece. With maxPieces >= 0 at most that many pieces are returned and only
// the start of the file that they need is read. A line that runs past the
// bytes read is decoded as ReadLines decodes the whole line: the file is read
// on to the line's end or its first byte that is not UTF-8, at most 1 MiB
// further; a line still going on there is read as UTF-8 when all of it read
// so far is.
std::vector<QString> ReadWholeFile(const Platform::Environment& env, const QString& path,
                                   qsizetype maxPieces = -1);

inline constexpr qsizetype kPieceLength = 65536;

} // namespace RFTSFSO
