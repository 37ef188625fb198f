/*
 * Builds the Help button's message and runs its procedure: show the message, ask whether to open
 * the help page, and open it on Yes. Each step runs under one ErrorTrap, so a step that throws is
 * reported and the procedure continues with the next step.
 */
#include "core/help_message.h"

#include "core/error_trap.h"
#include "core/product.h"

namespace Core {

QString helpMessageText()
{
    // The UAC page address follows the note's "See", and two CRs end the text.
    return QStringLiteral("The *contents* of your text files should look like:\r"
                          "C:\\test\\newfolder1\r"
                          "C:\\test\\newfolder2\r"
                          "C:\\test\\newfolder3\r\r"
                          "It should not look like: \r"
                          "newfolder1\r"
                          "newfolder2\r"
                          "newfolder3\r\r"
                          "Note: some folders such as C:\\Users and C:\\Program Files (x64) are "
                          "protected (can't create folders in them) unless you lower your UAC. "
                          "See ") +
           QString::fromUtf16(kUacPageAddress) + QStringLiteral("\r\r");
}

namespace {

// Report labels; a failed step's box shows this number after "at line".
enum class Step {
    ComposeMessage = 100,
    ShowMessage = 102,
    OfferHelpPage = 104,
    TestDeclined = 106,
    OpenHelpPage = 108,
};

} // namespace

void showHelpMessage(Platform::WindowServices& services, const QString& location)
{
    using WS = Platform::WindowServices;
    ErrorTrap trap(services, location);

    QString message;
    WS::Answer answer = WS::Answer::No; // a question that failed opens nothing
    // If composing throws, message stays empty and the next step still shows a box.
    trap.step(Step::ComposeMessage, [&] { message = helpMessageText(); });
    trap.step(Step::ShowMessage,
              [&] { services.messageBox(message, WS::Buttons::Ok, WS::Icon::None); });
    trap.step(Step::OfferHelpPage, [&] {
        // If this step throws, answer keeps No, so the test below ends the procedure.
        answer = services.messageBox(QStringLiteral("Would you like to see the help file?"),
                                     WS::Buttons::YesNo, WS::Icon::None);
    });
    // A failed test goes on; the next step still opens the page only on Yes.
    if (trap.test(Step::TestDeclined, Failure::CountsAsNo,
                  [&] { return answer == WS::Answer::No; }))
        return;
    trap.step(Step::OpenHelpPage, [&] {
        if (answer == WS::Answer::Yes)
            services.shellOpen(QString::fromUtf16(kHelpPageAddress));
    });
}

} // namespace Core
