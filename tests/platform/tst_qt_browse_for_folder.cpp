#include "platform/ui/qt_window_services.h"
#include "support/test_drive.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>

// Drives the real folder browser offscreen: each case acts on the open box
// from a timer, and any box still open afterwards is closed so that a
// failure never leaves the test waiting.
class TstQtBrowseForFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensAtStartFolderAndShowsPromptAndPath();
    void typedFolderIsChosen();
    void cancelGivesEmpty();
    void driveRootKeepsBackslash();
    void missingStartFolderOpensElsewhere();

private:
    struct Seen {
        bool found = false;
        QWidget* parent = nullptr;
        bool modal = false;
        QString prompt;
        QString status;
        QString directory;
    };
    // Opens the browser on the drive; `act` runs on the open box with its chooser.
    QString browse(const TestDrive& drive, QWidget* owner, const QString& start, Seen& seen,
                   const std::function<void(QDialog*, QFileDialog*)>& act);
};

QString TstQtBrowseForFolder::browse(const TestDrive& drive, QWidget* owner, const QString& start,
                                     Seen& seen,
                                     const std::function<void(QDialog*, QFileDialog*)>& act)
{
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* chooser = box ? box->findChild<QFileDialog*>() : nullptr;
        if (box && chooser) {
            seen.found = true;
            seen.parent = box->parentWidget();
            seen.modal = box->isModal();
            if (auto* l = box->findChild<QLabel*>("browsePrompt"))
                seen.prompt = l->text();
            if (auto* l = box->findChild<QLabel*>("browseStatus"))
                seen.status = l->text();
            seen.directory = chooser->directory().absolutePath();
            act(box, chooser);
        }
        QTimer::singleShot(0, [guard = QPointer<QDialog>(box)] {
            if (guard && guard->isVisible())
                guard->close();
        });
    });
    Platform::QtWindowServices services(drive.sharedEnvironment());
    return services.browseForFolder(owner, QStringLiteral("Choose the folder to search"), start);
}

void TstQtBrowseForFolder::initTestCase()
{
    // Qt's file dialog keeps its own state in the user's QtProject settings,
    // whose place Qt fixes at the first use and writes at exit, after every
    // test drive is gone. Fix it now, in the build tree's configuration
    // folder, so nothing is written into a removed temporary folder.
    QSettings pin(QSettings::UserScope, QStringLiteral("QtProject"));
    QVERIFY(!pin.fileName().isEmpty());
}

void TstQtBrowseForFolder::opensAtStartFolderAndShowsPromptAndPath()
{
    TestDrive drive;
    drive.makeFolder("start/sub");
    QWidget owner;
    Seen seen;
    QString highlighted;
    const QString result =
        browse(drive, &owner, "C:\\start", seen, [&](QDialog* box, QFileDialog* chooser) {
            // Highlighting a folder shows its full path and makes it the choice.
            auto* view = chooser->findChild<QListView*>("listView");
            auto* model = chooser->findChild<QFileSystemModel*>();
            QVERIFY(view && model);
            const QModelIndex sub = model->index(drive.host("start/sub"));
            QVERIFY(sub.isValid());
            view->setCurrentIndex(sub);
            highlighted = box->findChild<QLabel*>("browseStatus")->text();
            QMetaObject::invokeMethod(chooser, "accept");
        });
    QVERIFY(seen.found);
    QCOMPARE(seen.parent, &owner);
    QVERIFY(seen.modal);
    QCOMPARE(seen.prompt, QStringLiteral("Choose the folder to search"));
    QCOMPARE(seen.directory, drive.host("start"));
    QCOMPARE(seen.status, QStringLiteral("C:\\start"));
    QCOMPARE(highlighted, QStringLiteral("C:\\start\\sub"));
    QCOMPARE(result, QStringLiteral("C:\\start\\sub"));
}

void TstQtBrowseForFolder::typedFolderIsChosen()
{
    TestDrive drive;
    drive.makeFolder("start/sub");
    Seen seen;
    const QString result =
        browse(drive, nullptr, "C:\\start", seen, [](QDialog*, QFileDialog* chooser) {
            auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(edit);
            edit->setFocus();
            QTest::keyClicks(edit, "sub");
            QTest::keyClick(edit, Qt::Key_Return);
        });
    QVERIFY(seen.found);
    QCOMPARE(result, QStringLiteral("C:\\start\\sub"));
}

void TstQtBrowseForFolder::cancelGivesEmpty()
{
    TestDrive drive;
    drive.makeFolder("start");
    Seen seen;
    const QString result = browse(drive, nullptr, "C:\\start", seen,
                                  [](QDialog*, QFileDialog* chooser) { chooser->reject(); });
    QVERIFY(seen.found);
    QCOMPARE(result, QString());
}

void TstQtBrowseForFolder::driveRootKeepsBackslash()
{
    TestDrive drive;
    Seen seen;
    const QString result = browse(drive, nullptr, "C:\\", seen, [](QDialog*, QFileDialog* chooser) {
        QMetaObject::invokeMethod(chooser, "accept");
    });
    QVERIFY(seen.found);
    QCOMPARE(seen.status, QStringLiteral("C:\\"));
    QCOMPARE(result, QStringLiteral("C:\\"));
}

void TstQtBrowseForFolder::missingStartFolderOpensElsewhere()
{
    TestDrive drive;
    Seen seen;
    browse(drive, nullptr, "C:\\missing", seen, [](QDialog* box, QFileDialog*) { box->reject(); });
    QVERIFY(seen.found);
    QCOMPARE(seen.directory, drive.hostRoot());
    QCOMPARE(seen.status, QStringLiteral("C:\\"));
}

QTEST_MAIN(TstQtBrowseForFolder)
#include "tst_qt_browse_for_folder.moc"
