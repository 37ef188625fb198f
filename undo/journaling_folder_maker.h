#pragma once

#include "platform/folder_maker.h"
#include "undo/run_journal.h"

namespace Undo {

// Folder creation that records every folder it makes, so that the run can be
// undone: the folders the maker below made, never one that was there.
class JournalingFolderMaker final : public Platform::FolderMaker {
public:
    JournalingFolderMaker(Platform::FolderMaker& maker, RunJournal& journal)
        : m_maker(maker), m_journal(journal)
    {
    }

    int makeFolder(QByteArrayView host, qsizetype rootSize) override
    {
        m_journal.aboutToMake();
        const int err = m_maker.makeFolder(host, rootSize);
        if (err == 0)
            m_journal.folderMade(host, rootSize);
        return err;
    }
    Platform::PathLook look(const char* host,
                            Platform::Follow follow = Platform::Follow::Links) override
    {
        return m_maker.look(host, follow);
    }
    int mayMakeIn(const char* folder) override { return m_maker.mayMakeIn(folder); }

private:
    Platform::FolderMaker& m_maker;
    RunJournal& m_journal;
};

} // namespace Undo
