#include "core/list_file_lines.h"

#include "platform/large_block.h"

namespace RFTSFSO {

namespace {

// Copying the ends costs a moment; worth it only where much room is unused.
template <typename End> void shrinkEnds(std::vector<End>& ends)
{
    if (ends.size() < ends.capacity() / 4 * 3)
        ends.shrink_to_fit();
}

} // namespace

ListFileLines::ListFileLines(qsizetype room, size_t expectedLines, qsizetype narrowLimit)
    : m_text(room, Qt::Uninitialized), m_wide(room > narrowLimit)
{
    Platform::prepareLargeBlock(m_text.data(), size_t(room) * sizeof(QChar));
    if (m_wide)
        m_wideEnds.reserve(expectedLines);
    else
        m_narrowEnds.reserve(expectedLines);
}

void ListFileLines::squeeze()
{
    // Shrinking a large block gives its pages back where it stands; the text
    // first, so that the ends' copy finds that room free.
    m_text.truncate(m_used);
    m_text.squeeze();
    shrinkEnds(m_narrowEnds);
    shrinkEnds(m_wideEnds);
}

} // namespace RFTSFSO
