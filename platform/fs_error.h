#pragma once

// One rule for failures: an operation that acts (reads, lists, creates)
// throws FsError when it fails, and nothing else but std::bad_alloc escapes
// it. A question (does it exist, is it a folder, can it be read) answers
// with a value from a probe that reports failure as its answer, and never by
// catching an exception thrown for something else.

#include <QString>
#include <exception>
#include <string>

namespace Platform {

// The one failure type of the platform layer: the runtime's error number and
// its description, as the error report shows them.
class FsError : public std::exception {
public:
    FsError(int number, QString description);

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // The error for an errno value met while opening a file (ENOENT: 53)
    // or while working on a folder path (ENOENT: 76).
    static FsError fromErrno(int err, bool openingFile);

    static FsError fileNotFound();
    static FsError pathNotFound();
    static FsError permissionDenied();
    static FsError accessError();
    static FsError deviceUnavailable();
    static FsError badFileName();

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

namespace ErrorNumber {
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidFileFormat = 321;
constexpr int InvalidPicture = 481;
} // namespace ErrorNumber

} // namespace Platform
