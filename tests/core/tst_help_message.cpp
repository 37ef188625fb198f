/*
 * Checks that showHelpMessage shows the help text in a plain Ok box, then asks a Yes/No question
 * and opens the help page through ShellOpen only on Yes. ScriptedWindowServices supplies the
 * answer from its answers queue and records every call. In one test, a hook on its message boxes
 * makes the first box throw. That test then checks that the failure is reported and that the
 * question still follows.
 */
#include "core/help_message.h"
#include "support/report_locations.h"
#include "support/scripted_window_services.h"

#include <QtTest>

#include <stdexcept>

using Platform::ScriptedWindowServices;
using WS = Platform::WindowServices;
using Kind = ScriptedWindowServices::Call::Kind;

namespace {

// Line breaks here are bare CRs throughout, with a blank line in the middle and two CRs at the
// end; text() checks that no LF appears.
const QString kHelpText = QStringLiteral(
    "The *contents* of your text files should look like:\r"
    "C:\\test\\newfolder1\r"
    "C:\\test\\newfolder2\r"
    "C:\\test\\newfolder3\r"
    "\r"
    "It should not look like: \r"
    "newfolder1\r"
    "newfolder2\r"
    "newfolder3\r"
    "\r"
    "Note: some folders such as C:\\Users and C:\\Program Files (x64) are protected (can't "
    "create folders in them) unless you lower your UAC. See https://brimwell.example/help/uac/\r"
    "\r");

} // namespace

class TestHelpMessage : public QObject {
    Q_OBJECT
private slots:
    // The title set here is the one a box with an empty title is shown under, as the shownTitle
    // check below confirms.
    void initTestCase() { Platform::setApplicationTitle("Brimwell"); }
    void text();
    void answers_data();
    void answers();
    void failedStepIsReportedAndTheRestRuns();
};

void TestHelpMessage::text()
{
    QCOMPARE(Core::helpMessageText(), kHelpText);
    QVERIFY(!Core::helpMessageText().contains(u'\n'));
}

void TestHelpMessage::answers_data()
{
    QTest::addColumn<WS::Answer>("answer");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("Yes opens the help page")
        << WS::Answer::Yes << QStringList{"https://brimwell.example/help/"};
    // With No, the only calls are the two boxes.
    QTest::newRow("No opens nothing") << WS::Answer::No << QStringList{};
}

void TestHelpMessage::answers()
{
    QFETCH(WS::Answer, answer);
    QFETCH(QStringList, opened);
    ScriptedWindowServices services;
    // The scripted services take answers from this list in order, one per question.
    services.answers.push_back(answer);

    Core::showHelpMessage(services, ReportAt::kHelp);

    const auto boxes = services.callsOf(Kind::MessageBox);
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0].text, kHelpText);
    QCOMPARE(boxes[0].buttons, WS::Buttons::Ok);
    QCOMPARE(boxes[0].icon, WS::Icon::None);
    // Both boxes pass an empty title and leave the shown title to the services.
    QCOMPARE(boxes[0].title, QString());
    QCOMPARE(boxes[0].shownTitle, QStringLiteral("Brimwell"));
    QCOMPARE(boxes[1].text, QStringLiteral("Would you like to see the help file?"));
    QCOMPARE(boxes[1].buttons, WS::Buttons::YesNo);
    QCOMPARE(boxes[1].icon, WS::Icon::None);
    QCOMPARE(boxes[1].title, QString());

    QStringList targets;
    for (const auto& c : services.callsOf(Kind::ShellOpen))
        targets << c.target;
    QCOMPARE(targets, opened);
    // Two boxes plus one open on Yes means nothing else is called, and no shell command runs in
    // place of the open.
    QCOMPARE(services.calls.size(), size_t(2 + opened.size()));
    QVERIFY(services.callsOf(Kind::ShellCommand).empty());
}

// The first box fails: the report names the handler and step 102, then the
// question still comes and its answer is honoured.
void TestHelpMessage::failedStepIsReportedAndTheRestRuns()
{
    ScriptedWindowServices services;
    services.answers.push_back(WS::Answer::Yes);
    bool thrown = false;
    // The hook throws from the first message box only, yet that box is still recorded, as boxes[0]
    // shows. The thrown flag keeps the report box and the question from throwing too.
    services.onMessageBox = [&](const ScriptedWindowServices::Call&) {
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("Out of stack space");
        }
    };

    Core::showHelpMessage(services, ReportAt::kHelp);

    const auto boxes = services.callsOf(Kind::MessageBox);
    // There are three boxes: the help text that threw, the report of that failure, then the
    // question.
    QCOMPARE(boxes.size(), size_t(3));
    QCOMPARE(boxes[0].text, kHelpText);
    QCOMPARE(boxes[1].text,
             QStringLiteral("Out of stack space\r\n"
                            "in Brimwell2021/08/31.Form1.PushButton1_Click at line 102\r\r"
                            "Please email screenshot of this message to support@brimwell.example"));
    QCOMPARE(boxes[1].icon, WS::Icon::Warning);
    QCOMPARE(boxes[1].buttons, WS::Buttons::Ok);
    QCOMPARE(boxes[1].title, QStringLiteral("Application Error"));
    QCOMPARE(boxes[2].text, QStringLiteral("Would you like to see the help file?"));
    const auto opens = services.callsOf(Kind::ShellOpen);
    // The Yes queued before the run is still consumed by the question, so the page opens once.
    QCOMPARE(opens.size(), size_t(1));
    QCOMPARE(opens[0].target, QStringLiteral("https://brimwell.example/help/"));
}

QTEST_GUILESS_MAIN(TestHelpMessage)
#include "tst_help_message.moc"
