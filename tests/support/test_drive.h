#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Points drive C: (HOME, and so the settings file) at a fresh folder
// inside a temporary one for the life of the object, and restores the old HOME afterwards.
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

private:
    QTemporaryDir m_dir;
    QString m_root;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    bool m_hadHome = false;
    bool m_hadConfig = false;
};
