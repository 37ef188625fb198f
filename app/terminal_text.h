#pragma once

#include <QString>
#include <QStringView>

namespace App {

// Text from outside (list lines, file names, causes) made safe to print on a
// terminal: every C0 and C1 control character and DEL is shown as \xHH (the
// code point, so U+009B is \x9b), so no list file can move the cursor, set a
// title or change colours. Backslashes stay as they are: paths are full of
// them. With keepLineFeeds, LF stays a line break (for text whose lines are
// ours, such as a box's).
QString escapeControls(QStringView text, bool keepLineFeeds = false);

// A box's text as lines for a terminal: its breaks as LF, everything else
// escaped.
QString boxTextForTerminal(const QString& text);

} // namespace App
