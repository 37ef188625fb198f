#include "core/help_message.h"

#include "core/error_trap.h"
#include "core/product.h"

namespace Core {

QString helpMessageText()
{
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
           QString::fromUtf16(Product::kUacPageAddress) + QStringLiteral("\r\r");
}

void showHelpMessage(Platform::WindowServices& services)
{
    using WS = Platform::WindowServices;
    ErrorTrap trap(services, QStringLiteral("Form1.PushButton1_Click"));

    QString message;
    WS::Answer answer = WS::Answer::No; // a question that failed opens nothing
    trap.step(100, [&] { message = helpMessageText(); });
    trap.step(102, [&] { services.messageBox(message, WS::Buttons::Ok, WS::Icon::None); });
    trap.step(104, [&] {
        answer = services.messageBox(QStringLiteral("Would you like to see the help file?"),
                                     WS::Buttons::YesNo, WS::Icon::None);
    });
    bool stop = false;
    trap.step(106, [&] { stop = answer == WS::Answer::No; });
    if (stop)
        return;
    trap.step(108, [&] {
        if (answer == WS::Answer::Yes)
            services.shellOpen(QString::fromUtf16(Product::kHelpPageAddress));
    });
}

} // namespace Core
