#pragma once

#include "shell/form1.h"
#include "support/scripted_window_services.h"
#include "support/test_drive.h"

#include <memory>

// The main window over scripted services, with drive C: in a temporary
// folder and the program's companion files in its "prog" folder. Loaded: the
// start-up has run and its boxes are forgotten.
struct TestWindow {
    enum class Start { Loaded, NotLoaded };

    TestDrive drive;
    Platform::ScriptedWindowServices services;
    int closed = 0; // how often closing the window would have ended the program
    std::unique_ptr<Form1> form;

    explicit TestWindow(Start start = Start::Loaded);
};
