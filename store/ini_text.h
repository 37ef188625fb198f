#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

// The settings file as the user wrote it: line-level work on its bytes, so a
// save touches one line and keeps every other byte (comments, blank lines,
// order, groups and keys it does not know, lines it cannot parse).
//
// The store's own keys are encoded and decoded the way QSettings does in an
// INI file for a text, so files written before still read the same; what
// QSettings writes only for values of other kinds (typed values such as
// @Rect(...), unquoted lists) this program never stored, and such a value is
// taken as written. Unlike QSettings, a
// value never runs past the end of its line (an unclosed quote or a trailing
// backslash stays on its line). Lines end with LF, CR LF or a lone CR; a
// UTF-8 byte-order mark at the start is kept and skipped.
namespace Store::Ini {

// "key=value" for the key and value as QSettings writes them (no line break).
QByteArray encodeEntry(QStringView key, const QString& value);

// The value a line of the file gives for its key: `valueBytes` is what follows
// the first '=' up to the end of the line.
QString decodeValue(QByteArrayView valueBytes);

// The value of `key` in `group` (the last line that gives it), decoded as
// above; nullopt when absent.
std::optional<QString> readValue(QByteArrayView text, QStringView group, QStringView key);

// The file with `key` in `group` set to `value`: the last line that gives the
// key gets the new value (its spacing and a comment after the value kept), or
// a new line is added after the group's last entry, or the group is added at
// the end. Every other byte stays as it was.
QByteArray withValue(QByteArrayView text, QStringView group, QStringView key, const QString& value);

// Every "key=value" line of `group`, in file order, read literally: the key
// and the value trimmed of blanks, one pair of surrounding double quotes
// removed from the value. ';' and '#' start a comment only at the start of a
// line; nothing else is special.
QList<QPair<QString, QString>> literalEntries(QByteArrayView text, QStringView group);

} // namespace Store::Ini
