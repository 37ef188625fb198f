#pragma once

#include <QFile>
#include <QString>

namespace App {

// Standard output or error, unbuffered, remembering why its first write
// failed (a reader that went away, a full disk).
class StandardStream : public QFile {
public:
    explicit StandardStream(int fd);

    // Why output was lost, "" while every write has gone through.
    const QString& lostBecause() const { return m_lost; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    QString m_lost;
};

// The exit status once the run's output is judged: output that was lost makes
// a run that went well fail (status 1), said in one line on `err` when that
// still works.
int statusAfterOutput(int status, const StandardStream& out, StandardStream& err);

} // namespace App
