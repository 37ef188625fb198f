#pragma once

#include <QString>

#include <vector>

// Reading list files. Both readers take the file's bytes in one pass and
// decode them as Windows-1252, one byte to one character; a byte-order mark
// is not recognised and arrives as ordinary characters.
//
// Line breaks are CR LF or LF alone; the break is not part of the line, and a
// break at the very end of the file adds no empty line. A CR that is not
// followed by LF does not end a line: it stays in the line as character 13.
// A zero byte stays in the line as character U+0000.
//
// Failures (53 "File not found", 70 "Permission denied", 75 for a folder or a
// special file, ...) reach the caller as Platform::FsError; nothing partial
// is returned.
namespace RFTSFSO {

// The file's lines in order. Never empty: an empty file gives one empty line.
std::vector<QString> ReadLines(const QString& path);

// The file's text in pieces of 65,536 characters (the last one shorter),
// breaks included as they stand. Never empty: an empty file gives one empty
// piece.
std::vector<QString> ReadWholeFile(const QString& path);

inline constexpr qsizetype kPieceLength = 65536;

} // namespace RFTSFSO
