#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace Platform::Fs {

// What makes a folder the same folder by whatever path, links included, it
// is reached: its device and node. Unknown when it could not be looked at.
struct FolderId {
    quint64 device = 0;
    quint64 node = 0;
    bool known = false;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};
inline size_t qHash(const FolderId& id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.node);
}

} // namespace Platform::Fs
