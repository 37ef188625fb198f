#include "undo/folder_proof.h"

#include "concurrency/ordered_calls.h"
#include "platform/drives.h"

#include <QByteArray>

#include <map>

namespace Undo {

namespace {

quint64 driveKey(const Platform::FolderFacts& facts)
{
    return facts.mountId != 0 ? facts.mountId : facts.identity.device;
}

// How far apart two times the drive keeps may be for one moment: FAT keeps
// two seconds, others far less; a change stamped just after another of the
// same call is not a change of the user's.
qint64 timeStepOf(const QString& type)
{
    if (type == u"vfat" || type == u"msdos" || type == u"fuse.fusefat")
        return 2'000'000'000;
    return 10'000'000;
}

bool sameBirth(const Platform::FolderFacts& made, const Platform::FolderFacts& now)
{
    if (made.birth && now.birth != made.birth)
        return false;
    if (made.generation && now.generation != made.generation)
        return false;
    return true;
}

} // namespace

ChangeAllowance::ChangeAllowance(const std::vector<MadeFolder>& folders, qint64 lastWritten)
    : m_lastWritten(lastWritten)
{
    for (const MadeFolder& folder : folders) {
        if (!folder.facts || folder.facts->changed == 0)
            continue;
        qint64& last = m_lastOnMount[driveKey(*folder.facts)];
        last = std::max(last, folder.facts->changed);
    }
}

std::optional<qint64> ChangeAllowance::latest(const Platform::FolderFacts& facts,
                                              qint64 timeStep) const
{
    if (facts.changed == 0)
        return m_lastWritten != 0 ? std::optional(m_lastWritten + timeStep) : std::nullopt;
    return m_lastOnMount.value(driveKey(facts)) + timeStep;
}

Proof judge(const MadeFolder& made, const std::optional<Platform::FolderFacts>& now,
            bool nodesSurviveRemount, std::optional<qint64> allowedChange)
{
    if (!made.facts)
        return Proof::Unproven;
    if (!now)
        return Proof::NotThere;
    const Platform::FolderFacts& was = *made.facts;
    const bool remounted = was.mountId != 0 && now->mountId != 0 && was.mountId != now->mountId;
    if (remounted) {
        // The device may be numbered anew; the node, with its birth time or
        // generation, tells the folder where the drive keeps nodes.
        if (!nodesSurviveRemount || (!was.birth && !was.generation))
            return Proof::Remounted;
        if (was.identity.node != now->identity.node || !sameBirth(was, *now))
            return Proof::NotTheFolder;
    } else if (was.identity != now->identity || !sameBirth(was, *now)) {
        return Proof::NotTheFolder;
    }
    if (allowedChange && now->changed > *allowedChange)
        return Proof::Changed;
    return Proof::Ours;
}

namespace {

// What each mount keeps, found out once for the first folder met on it.
class MountFacts {
public:
    const Platform::FileSystemFacts& of(const Platform::FolderFacts& now, const QByteArray& path)
    {
        auto known = m_mounts.find(driveKey(now));
        if (known == m_mounts.end())
            known =
                m_mounts
                    .emplace(driveKey(now),
                             Platform::probeFileSystem(path).value_or(Platform::FileSystemFacts{}))
                    .first;
        return known->second;
    }

private:
    std::map<quint64, Platform::FileSystemFacts> m_mounts;
};

void sortIn(Judged& judged, MadeFolder&& folder, Proof proof,
            const std::optional<Platform::FolderFacts>& now)
{
    switch (proof) {
    case Proof::Ours:
        // Removed as it stands now: after a remount its device may differ.
        folder.facts->identity = now->identity;
        folder.facts->mountId = now->mountId;
        judged.toRemove.push_back(std::move(folder));
        break;
    case Proof::NotThere:
        judged.toRemove.push_back(std::move(folder));
        break;
    case Proof::NotTheFolder:
        ++judged.notTheFolder;
        break;
    case Proof::Changed:
    case Proof::Unproven:
    case Proof::Remounted:
        judged.kept.emplace_back(std::move(folder), proof);
        break;
    }
}

} // namespace

Judged judgeFolders(std::vector<MadeFolder> folders, qint64 lastWritten,
                    const Concurrency::CallPolicy& calls)
{
    const ChangeAllowance allowance(folders, lastWritten);
    MountFacts mounts;
    Judged judged;
    // The look-ups go as wide as the run's calls (on a share each one waits
    // for the server); the verdicts are given in order, one at a time.
    Concurrency::OrderedCalls<std::optional<Platform::FolderFacts>>::run(
        calls, qsizetype(folders.size()),
        [&](qsizetype i) { return Platform::folderFacts(folders[size_t(i)].hostPath.constData()); },
        [&](qsizetype i, std::optional<Platform::FolderFacts>& now) {
            MadeFolder& folder = folders[size_t(i)];
            if (!folder.facts && !now) {
                // Nothing of it is there to keep.
                ++judged.notTheFolder;
                return;
            }
            bool survives = false;
            qint64 step = timeStepOf(QString());
            if (now) {
                const Platform::FileSystemFacts& drive = mounts.of(*now, folder.hostPath);
                survives = drive.stableNodes;
                step = timeStepOf(drive.type);
            }
            const std::optional<qint64> allowed =
                folder.facts ? allowance.latest(*folder.facts, step) : std::nullopt;
            const Proof proof = judge(folder, now, survives, allowed);
            sortIn(judged, std::move(folder), proof, now);
        });
    return judged;
}

void takeChangeTimesAgain(std::vector<MadeFolder>& folders)
{
    for (MadeFolder& folder : folders) {
        if (!folder.facts)
            continue;
        const std::optional<Platform::FolderFacts> now =
            Platform::folderFacts(folder.hostPath.constData());
        if (now && now->identity == folder.facts->identity)
            folder.facts->changed = now->changed;
    }
}

} // namespace Undo
