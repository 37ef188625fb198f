#pragma once

#include "core/run_context.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"

#include <QByteArray>
#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Drive C: (the home folder, and so the settings file) at a fresh folder
// inside a temporary one, and the environment and run context that go with
// it.
class TestDrive {
public:
    TestDrive();
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The host folder that C:\ stands for.
    QString hostRoot() const { return m_root; }
    // A private folder that holds drive C:'s folder and nothing else, so a
    // test can prove nothing was made beside the drive.
    QString outside() const { return m_dir.path(); }
    // Host path of a program-notation path relative to C:\ ("a\b" -> <root>/a/b).
    QString host(const QString& relative) const;
    // Writes bytes to a file below C:\, creating its folders; returns its host path.
    QString writeFile(const QString& relative, const QByteArray& bytes) const;
    QString makeFolder(const QString& relative) const;
    bool exists(const QString& relative) const;
    bool isFolder(const QString& relative) const;

    // The drive's user folders: home at its root, the settings in its
    // ".config", the state (the record of the last run) in a temporary
    // folder of its own, so that no run adds to the drive.
    Platform::UserFolders userFolders() const;
    // Where the record of the last run is kept (host path).
    QString stateFolder() const;
    // The drive's environment, as the program would read it at start.
    const Platform::Environment& environment() const { return *m_environment; }
    std::shared_ptr<const Platform::Environment> sharedEnvironment() const { return m_environment; }
    // What a run on this drive works with: its environment, the host's own
    // folder creation, the calls spread as `calls` says.
    Core::RunContext context(const Concurrency::CallPolicy& calls = {}) const
    {
        return {*m_environment, m_folders, calls};
    }
    Platform::HostFolderMaker& folders() const { return m_folders; }
    // Builds the environment again, as the next start of the
    // program would see it: [Drives] read from the store again and the
    // process's current folder as it is now.
    void restart();
    // The same with other user folders (a home that is missing, none at
    // all) or a current folder of the test's choosing.
    void restart(const Platform::UserFolders& user, std::optional<QString> currentFolder);
    // Makes `folder` the process's current one and restarts in it.
    bool enterFolder(const QString& hostFolder);
    // What a program started for this drive finds: HOME, XDG_CONFIG_HOME
    // and XDG_STATE_HOME set to it.
    QProcessEnvironment processEnvironment() const;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_stateDir;
    QString m_root;
    std::shared_ptr<const Platform::Environment> m_environment;
    mutable Platform::HostFolderMaker m_folders;
};
