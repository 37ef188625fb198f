#include "app/command_line.h"
#include "app/console_run.h"
#include "app/exit_status.h"
#include "app/undo_command.h"
#include "support/test_drive.h"
#include "undo/run_journal.h"
#include "undo/undo_last_run.h"

#include <QBuffer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

// brimwell --undo: the undo without its question, its report on standard
// output, its status telling whether anything of the run is left.
class TestUndoCommand : public QObject {
    Q_OBJECT
private slots:
    void statusAndOutput_data();
    void statusAndOutput();
    void usageErrorRunsNothing();
};

// The last run made C:\u\a and C:\u\b; `fileIn` names a made folder that
// now holds a file ("" none). No journal at all for "none".
void TestUndoCommand::statusAndOutput_data()
{
    QTest::addColumn<QString>("fileIn");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");

    QTest::newRow("nothing recorded") << "none" << int(App::kExitDone) << "Nothing to undo.\n";
    QTest::newRow("every folder removed") << "" << int(App::kExitDone) << "Removed 3 folders.\n";
    QTest::newRow("one kept") << "u\\b" << int(App::kExitFailures)
                              << "Removed 1 folder.\n\n2 folders were kept because they are not "
                                 "empty:\nC:\\u\\b\nC:\\u\n";
}

void TestUndoCommand::statusAndOutput()
{
    QFETCH(QString, fileIn);
    QFETCH(int, status);
    QFETCH(QString, out);
    TestDrive drive;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    if (fileIn != u"none") {
        QByteArray journal = Undo::journalHeader(started);
        for (const char* rel : {"u", "u\\a", "u\\b"})
            drive.makeFolder(QString::fromLatin1(rel));
        // Before the record is taken, as if the run had found it so.
        if (!fileIn.isEmpty())
            drive.writeFile(fileIn + QStringLiteral("\\kept.txt"), "kept");
        for (const char* rel : {"u", "u\\a", "u\\b"}) {
            const QByteArray host = QFile::encodeName(drive.host(QString::fromLatin1(rel)));
            const std::optional<Platform::FolderFacts> facts =
                Platform::folderFacts(host.constData());
            QVERIFY(facts);
            journal += Undo::journalRecord({host, facts});
        }
        QVERIFY(QDir().mkpath(drive.stateFolder()));
        QFile f(drive.stateFolder() + QStringLiteral("/run-0000001700000000000-7.journal"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(journal);
    }
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QBuffer errors;
    errors.open(QIODevice::WriteOnly);
    QCOMPARE(App::runUndoCommand(drive.context(), output, errors), status);
    const QString which = fileIn == u"none" ? QString()
                                            : QStringLiteral("brimwell: undoing ") +
                                                  Undo::runDescription(started, {}) + u'\n';
    QCOMPARE(QString::fromUtf8(output.data()), out);
    QCOMPARE(QString::fromUtf8(errors.data()), which);
    QCOMPARE(drive.exists(QStringLiteral("u\\a")), false);
    QCOMPARE(drive.exists(QStringLiteral("u\\b\\kept.txt")),
             !fileIn.isEmpty() && fileIn != u"none");
}

// A wrong --undo line removes nothing: the usage error comes first.
void TestUndoCommand::usageErrorRunsNothing()
{
    TestDrive drive;
    const QString made = drive.makeFolder(QStringLiteral("u"));
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const App::CommandLine cl =
        App::parseCommandLine({QStringLiteral("brimwell"), QStringLiteral("--undo"), made});
    QCOMPARE(App::runConsole(cl, out, err, false), int(App::kExitUsage));
    QVERIFY(out.data().isEmpty());
    QVERIFY(err.data().startsWith("brimwell: --undo takes no list file"));
    QVERIFY(QFileInfo(made).isDir());
}

QTEST_GUILESS_MAIN(TestUndoCommand)
#include "tst_undo_command.moc"
