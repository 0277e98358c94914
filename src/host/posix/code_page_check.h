// Whether the system has the CP932 converter at all. Every name the program opens and
// every text it shows passes through it; without it (a C library installed without its
// code-page modules) each name would be refused as having no form in CP932, which is
// not what is wrong. The program says so at start instead.
#pragma once

#include <string_view>

namespace zubrik::host::posix {

// Both directions, CP932 to UTF-8 and back, open.
bool cp932_converter_opens();

// The one line that says so (plain ASCII: without the converter nothing else shows).
inline constexpr std::string_view kNoCp932Converter =
    "the system has no CP932 code-page converter (iconv cannot open CP932: the C "
    "library's code-page modules are missing)";

}  // namespace zubrik::host::posix
