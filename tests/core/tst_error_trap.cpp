/*
 * Checks that ErrorTrap runs numbered steps, catches what each one throws, shows the failure in a
 * warning message box and lets later steps run. Each report is built from the failure's text, the
 * procedure named with a prefix, and the step's number. ScriptedWindowServices records every box
 * so the tests can read them back.
 */
#include "core/error_trap.h"
#include "support/scripted_window_services.h"

#include <QtTest>

#include <stdexcept>

using Platform::ScriptedWindowServices;
using Platform::WindowServices;

class TstErrorTrap : public QObject {
    Q_OBJECT

private slots:
    void reportTextIsExact();
    void failedStepReportsAndGoesOn();
    void walkPrefix();
    void testTakesTheNamedBranchOnFailure();
};

void TstErrorTrap::reportTextIsExact()
{
    // The location is passed whole, prefix included. A CR LF follows the message, and two bare CRs
    // with no LF come before the closing request.
    QCOMPARE(
        Core::errorReportText("File not found", "Brimwell2021/08/31.Form1.PushButton2_Click", 116),
        QString("File not found\r\nin Brimwell2021/08/31.Form1.PushButton2_Click at line 116"
                "\r\rPlease email screenshot of this message to support@brimwell.example"));
}

void TstErrorTrap::failedStepReportsAndGoesOn()
{
    ScriptedWindowServices services;
    // No prefix is given, so the report uses the default one that appears in the expected texts
    // below.
    Core::ErrorTrap trap(services, "Form1.Form_Load");
    QStringList ran;
    // step returns true when its function returns and false when it throws. The trap carries no
    // failed state, so step 106 still runs and succeeds after two failures.
    QVERIFY(trap.step(100, [&] { ran << "100"; }));
    QVERIFY(!trap.step(102, [&] {
        ran << "102";
        // An FsError is reported by the text of its error number, here Permission denied.
        throw Platform::FsError(
            {Platform::ErrorNumber::PermissionDenied, Platform::Found::PermissionDenied});
    }));
    // Any other std::exception contributes its own message, together with the step's number.
    QVERIFY(!trap.step(104, [&] { throw std::runtime_error("Overflow"); }));
    QVERIFY(trap.step(106, [&] { ran << "106"; }));

    // Step 102 recorded its entry before throwing, so work done before a throw stays done.
    QCOMPARE(ran, (QStringList{"100", "102", "106"}));
    const auto boxes = services.callsOf(ScriptedWindowServices::Call::Kind::MessageBox);
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0].text, QString("Permission denied\r\nin Brimwell2021/08/31.Form1.Form_Load at "
                                    "line 102\r\rPlease email screenshot of this message to "
                                    "support@brimwell.example"));
    QCOMPARE(boxes[0].title, QString("Application Error"));
    QCOMPARE(boxes[0].icon, WindowServices::Icon::Warning);
    QCOMPARE(boxes[0].buttons, WindowServices::Buttons::Ok);
    QVERIFY(boxes[1].text.startsWith(
        "Overflow\r\nin Brimwell2021/08/31.Form1.Form_Load at line 104\r\r"));
}

void TstErrorTrap::walkPrefix()
{
    ScriptedWindowServices services;
    // The third argument replaces the default prefix in front of the procedure name.
    Core::ErrorTrap trap(services, "AddFolder.GetSubDirectories2016", "OrvikTitle2021/08/31");
    trap.step(7, [] {
        throw Platform::FsError(
            {Platform::ErrorNumber::PathFileAccessError, Platform::Found::Other});
    });
    // Only the part before the CR CR pair is compared, which leaves the closing request out.
    QCOMPARE(services.messageTexts().value(0).section("\r\r", 0, 0),
             QString("Path/File access error\r\nin OrvikTitle2021/08/31.AddFolder."
                     "GetSubDirectories2016 at line 7"));
}

void TstErrorTrap::testTakesTheNamedBranchOnFailure()
{
    // test takes its step as an enumerator and reports the enumerator's value, 172, as the line.
    enum class Step { TestSomething = 172 };
    ScriptedWindowServices services;
    Core::ErrorTrap trap(services, "Module.Procedure");
    const auto fails = []() -> bool {
        throw Platform::FsError({Platform::ErrorNumber::PathNotFound, Platform::Found::Missing});
    };

    // A test that runs answers for itself, whatever a failure would count as.
    QVERIFY(!trap.test(Step::TestSomething, Core::Failure::CountsAsYes, [] { return false; }));
    QVERIFY(trap.test(Step::TestSomething, Core::Failure::CountsAsNo, [] { return true; }));
    // A test whose function returns shows nothing at all.
    QVERIFY(services.calls.empty());

    // When the function throws, the report is shown and the Failure argument alone decides the
    // result: true for CountsAsYes, false for CountsAsNo.
    QVERIFY(trap.test(Step::TestSomething, Core::Failure::CountsAsYes, fails));
    QVERIFY(!trap.test(Step::TestSomething, Core::Failure::CountsAsNo, fails));
    const QStringList texts = services.messageTexts();
    QCOMPARE(texts.size(), 2);
    for (const QString& text : texts)
        QVERIFY(text.startsWith("Path not found\r\nin Brimwell2021/08/31.Module.Procedure at line "
                                "172\r\r"));
}

QTEST_GUILESS_MAIN(TstErrorTrap)
#include "tst_error_trap.moc"
