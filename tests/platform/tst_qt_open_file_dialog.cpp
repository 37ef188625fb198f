#include "platform/ui/qt_window_services.h"
#include "support/test_drive.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QtTest>

// Drives the real file-open dialog offscreen: the name is typed into the
// dialog from a timer, and a dialog still open afterwards is closed so that
// a failure never leaves the test waiting.
class TstQtOpenFileDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chosenFile_data();
    void chosenFile();
};

void TstQtOpenFileDialog::initTestCase()
{
    // Qt's file dialog keeps its state in the user's QtProject settings; fix
    // their place now, in the build tree, before any test drive exists.
    QSettings pin(QSettings::UserScope, QStringLiteral("QtProject"));
    QVERIFY(!pin.fileName().isEmpty());
}

void TstQtOpenFileDialog::chosenFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    QTest::newRow("plain name") << "list.txt"
                                << "C:\\pick\\list.txt";
    // No program path names it: the folder and the name in the multiple
    // form, so the caller shows its bad-name notice instead of nothing.
    QTest::newRow("name holding a backslash")
        << "odd\\name.txt" << QStringLiteral("C:\\pick") + QChar(0) + "odd\\name.txt";
}

void TstQtOpenFileDialog::chosenFile()
{
    QFETCH(QString, name);
    QFETCH(QString, result);
    TestDrive drive;
    const QString folder = drive.makeFolder("pick");
    QFile file(folder + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    bool found = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (dialog && edit) {
            found = true;
            dialog->setDirectory(folder);
            edit->setFocus();
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QTimer::singleShot(0, [guard = QPointer<QFileDialog>(dialog)] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    Platform::QtWindowServices services(drive.sharedEnvironment());
    Platform::WindowServices::FileDialogSettings settings;
    settings.title = "Add File(s)";
    settings.filter = "All Files (*.*)|*.*|";
    settings.multiSelect = true;
    const auto chosen = services.openFileDialog(nullptr, settings);
    QVERIFY(found);
    QCOMPARE(chosen.fileName, result);
    QVERIFY(!chosen.tooManyFiles);
}

QTEST_MAIN(TstQtOpenFileDialog)
#include "tst_qt_open_file_dialog.moc"
