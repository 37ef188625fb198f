#pragma once

#include "platform/window_services.h"

#include <QString>

namespace Core {

// What a list file must hold, in the words of the "Help" button. Lines are
// separated by carriage returns alone; the text ends with two of them.
QString helpMessageText();

// The "Help" button's procedure: the message, then the offer to open the
// help page. Runs under its own error trap, whose reports name `location`;
// the creation run shows it too when a list file does not start with a drive.
void showHelpMessage(Platform::WindowServices& services, const QString& location);

} // namespace Core
