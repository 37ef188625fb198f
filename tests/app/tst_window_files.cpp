#include "app/arguments.h"
#include "app/window_files.h"
#include "inputlist/input_list.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <QBuffer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

class TestWindowFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onlyFilesInOrder();

private:
    std::unique_ptr<TestDrive> m_drive;
    QString m_oldCurrent;
};

void TestWindowFiles::init()
{
    m_drive = std::make_unique<TestDrive>();
    QVERIFY(m_drive->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(m_drive->enterFolder(m_drive->makeFolder("cwd")));
}

void TestWindowFiles::cleanup()
{
    QDir::setCurrent(m_oldCurrent);
    m_drive.reset();
}

// The FILEs of "brimwell FILE...": files go in as given, in order and with
// repeats, relative ones from the current folder; a folder (which a drop
// would walk), a missing file, a pipe and a device are left out, each with
// one line on standard error, and nothing of theirs is added.
void TestWindowFiles::onlyFilesInOrder()
{
    const QString b = m_drive->writeFile("lists/b.txt", "C:\\x\n");
    const QString a = m_drive->writeFile("lists/a.txt", "C:\\y\n");
    m_drive->writeFile("cwd/rel.txt", "C:\\z\n");
    m_drive->writeFile("lists/folder/inside.txt", "C:\\w\n");
    const QString fifo = m_drive->host("lists\\fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = m_drive->host("lists\\link.txt");
    QVERIFY(QFile::link(a, link));

    // Bytes that are no UTF-8 name no file the host can be asked for.
    const QString notUtf8 = App::decodeArgument("caf\xe9\x1b.txt");
    const QStringList args{
        b, "rel.txt", m_drive->host("lists\\folder"), a, "missing.txt", fifo, "/dev/null", link,
        b, notUtf8};
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    const QStringList paths = App::listFilesToAdd(m_drive->environment(), args, err);
    QCOMPARE(paths, (QStringList{"C:\\lists\\b.txt", "C:\\cwd\\rel.txt", "C:\\lists\\a.txt",
                                 "C:\\lists\\link.txt", "C:\\lists\\b.txt"}));
    const QStringList lines = QString::fromUtf8(err.data()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.last(),
             QString("brimwell: skipped \"caf\\xe9\\x1b.txt\": its name cannot be used"));
    for (const QString& skipped :
         {m_drive->host("lists\\folder"), QString("missing.txt"), fifo, QString("/dev/null")})
        QVERIFY2(err.data().contains(("\"" + skipped + "\"").toUtf8()), err.data().constData());

    InputList::Model list;
    Platform::ScriptedWindowServices services;
    App::addAsDropped(m_drive->context(), paths, list, services);
    QCOMPARE(QStringList(list.entries().begin(), list.entries().end()), paths);
    QVERIFY(services.calls.empty());
}

QTEST_GUILESS_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
