#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

namespace App {

// Standard input, read to its end once into a private temporary file, so the
// FILE "-" is read like any list file. The copy goes when this object does.
class StandardInputCopy {
public:
    StandardInputCopy();
    ~StandardInputCopy();
    StandardInputCopy(const StandardInputCopy&) = delete;
    StandardInputCopy& operator=(const StandardInputCopy&) = delete;

    // The copy's host path, made at the first call; "" when standard input
    // could not be read or kept, and then error() says why.
    QString hostPath();
    const QString& error() const { return m_error; }

private:
    QString copy();

    std::unique_ptr<QTemporaryFile> m_file;
    bool m_tried = false;
    QString m_error;
};

} // namespace App
