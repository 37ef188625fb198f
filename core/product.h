#pragma once

// Names and addresses of the product, in one place.
namespace Core {

inline constexpr char16_t kProductName[] = u"Brimwell";
// What the error report names before the window or module.
inline constexpr char16_t kReportPrefix[] = u"Brimwell2021/08/31";
// The sub-folder walk's reports carry this older prefix.
inline constexpr char16_t kWalkReportPrefix[] = u"OrvikTitle2021/08/31";

inline constexpr char16_t kSupportAddress[] = u"support@brimwell.example";
inline constexpr char16_t kHelpPageAddress[] = u"https://brimwell.example/help/";
inline constexpr char16_t kUacPageAddress[] = u"https://brimwell.example/help/uac/";
inline constexpr char16_t kHomePageAddress[] = u"https://brimwell.example/";

} // namespace Core
