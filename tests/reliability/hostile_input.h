#pragma once

#include <QString>

// Shared by the tests that feed the program what no list file should hold.

#if defined(__SANITIZE_ADDRESS__)
// Requests far beyond the memory (a sparse file of terabytes, a settings
// value claiming billions of strings) must fail as they do without the
// sanitizer: the allocation returns nothing and Qt throws std::bad_alloc,
// instead of the sanitizer ending the test.
// Defined here, not inline: the runtime looks the symbol up. Include this
// header from one file of a test program only.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

// The creation run's error report for a list file it cannot read.
inline QString report116(const QString& description)
{
    return description + "\r\nin Brimwell2021/08/31.Form1.PushButton2_Click at line 116\r\r"
                         "Please email screenshot of this message to support@brimwell.example";
}
