#pragma once

#include "core/list_file_lines.h"

#include <QByteArrayView>

// Turning a list file's bytes into its lines (see core/rftsfso.h for the
// rules both readers follow).
namespace RFTSFSO {

// Whether a line's bytes are read as UTF-8: they are valid UTF-8 and do not
// begin with the byte-order mark. Any other line is read as Windows-1252.
bool readsAsUtf8(QByteArrayView line);

// How the bytes are looked through: sixteen at a time with the processor's
// vector instructions where it has them, or one by one. Both give the same
// lines; the plain way serves other processors, and tests compare the two.
enum class ByteScan { Vector, Plain };

// The bytes cut into lines at CR LF, LF and a lone CR, each line decoded on
// its own. Never empty: no bytes give one empty line.
ListFileLines decodeLines(QByteArrayView bytes, ByteScan scan = ByteScan::Vector);

} // namespace RFTSFSO
