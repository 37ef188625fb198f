/*
 * Works out each letter's host folder and its encoded bytes once, at construction, so later
 * look-ups only index arrays.
 */
#include "platform/environment.h"

#include "platform/host_name.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace Platform {

Environment::Environment(UserFolders user, std::optional<QString> currentFolder, DriveMap drives)
    : m_user(std::move(user)), m_currentFolder(std::move(currentFolder)),
      m_drives(std::move(drives))
{
    // A mapped folder wins, even for C: or Z:; a mapping held as "" keeps the letter missing
    // rather than falling back to home or "/".
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        QString& folder = m_driveFolders[size_t(letter - u'A')];
        if (const std::optional<QString> mapped = m_drives.mappedFolder(letter))
            folder = *mapped;
        else if (letter == u'C')
            folder = m_user.home;
        else if (letter == u'Z')
            folder = QStringLiteral("/");
        m_encodedDriveFolders[size_t(letter - u'A')] = QFile::encodeName(folder);
    }
    if (m_currentFolder)
        m_encodedCurrentFolder = QFile::encodeName(*m_currentFolder);
}

std::optional<QString> Environment::currentFolderOfProcess()
{
    QByteArray buf(4096, '\0');
    // While the buffer is too short getcwd fails with ERANGE, so it doubles (4096, 8192, ...); any
    // other error gives nullopt.
    while (::getcwd(buf.data(), size_t(buf.size())) == nullptr) {
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return decodeHostName(buf.constData());
}

const QString& Environment::driveFolder(char16_t letter) const
{
    // An out-of-range letter gets a shared empty folder, which the returned reference can outlive
    // the call by.
    static const QString none;
    if (letter < u'A' || letter > u'Z')
        return none;
    return m_driveFolders[size_t(letter - u'A')];
}

const QByteArray& Environment::encodedDriveFolder(char16_t letter) const
{
    static const QByteArray none;
    if (letter < u'A' || letter > u'Z')
        return none;
    return m_encodedDriveFolders[size_t(letter - u'A')];
}

} // namespace Platform
