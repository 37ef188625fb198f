#pragma once

#include "core/run_context.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

// Shared by the fuzz targets: one private scratch folder per process, so a
// target never touches anything of the machine it runs on (it may run as
// root). Layout: <tmp>/brimwell-fuzz-XXXXXX/drive is HOME (drive C:), and
// drive/cwd is the current directory, so relative paths land there too.
namespace Fuzz {

class Scratch {
public:
    // Created on first use; removed when the process exits normally.
    static Scratch& instance();

    const QString& root() const { return m_root; }
    const QString& drive() const { return m_drive; }
    const QString& cwd() const { return m_cwd; }
    // What a program started with its home at the scratch drive, in its
    // "cwd", translates paths with.
    const Platform::Environment& environment() const { return *m_environment; }
    // What a run there works with: that environment and the host's own
    // folder creation.
    Core::RunContext context() const { return {*m_environment, m_folders}; }

    // True when the host path is the scratch folder or lies below it (on the
    // text: the path must already be free of "." and ".." segments).
    bool contains(const QByteArray& hostPath) const;
    // Empties the drive (and the current directory in it) for the next input.
    void reset() const;
    // Every file and folder below hostFolder, as sorted relative paths.
    static QStringList tree(const QString& hostFolder);

private:
    Scratch();
    QString m_root;
    QString m_drive;
    QString m_cwd;
    QByteArray m_rootBytes;
    std::unique_ptr<const Platform::Environment> m_environment;
    mutable Platform::HostFolderMaker m_folders;
};

// Prints the broken invariant and aborts, which libFuzzer records as a
// finding together with the input.
[[noreturn]] void fail(const char* what, const QString& detail = QString());

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace Fuzz
