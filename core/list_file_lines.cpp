/*
 * Sets up and trims the storage behind ListFileLines: the constructor reserves the text and only
 * the ends array that m_wide picks, and squeeze gives back what the written lines left unused.
 */
#include "core/list_file_lines.h"

#include "platform/large_block.h"

namespace RFTSFSO {

ListFileLines::ListFileLines(qsizetype room, size_t expectedLines, qsizetype narrowLimit)
    : m_text(room, Qt::Uninitialized), m_wide(room > narrowLimit)
{
    Platform::prepareLargeBlock(m_text.data(), size_t(room) * sizeof(QChar));
    if (m_wide) {
        m_wideEnds.reserve(expectedLines);
        Platform::prepareLargeBlock(m_wideEnds.data(), m_wideEnds.capacity() * sizeof(qint64),
                                    Platform::Provide::OnTouch);
    } else {
        m_narrowEnds.reserve(expectedLines);
        Platform::prepareLargeBlock(m_narrowEnds.data(), m_narrowEnds.capacity() * sizeof(quint32),
                                    Platform::Provide::OnTouch);
    }
}

void ListFileLines::squeeze()
{
    // Shrinking a large block gives its pages back where it stands.
    m_text.truncate(m_used);
    // Truncating to m_used first lets this squeeze free the text past the last line's end; the
    // ends array that m_wide did not pick was never reserved, so squeezing it changes nothing.
    m_text.squeeze();
    m_narrowEnds.squeeze();
    m_wideEnds.squeeze();
}

} // namespace RFTSFSO
