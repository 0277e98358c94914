/*
 * Probes the system's iconv for both directions between CP932 and UTF-8, closing each descriptor
 * at once, since only the opening matters.
 */
#include "host/posix/code_page_check.h"

#include <iconv.h>

namespace zubrik::host::posix {
namespace {

bool opens(const char* to, const char* from) {
  const iconv_t descriptor = iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(descriptor);
  return true;
}

}  // namespace

bool cp932_converter_opens() { return opens("UTF-8", "CP932") && opens("CP932", "UTF-8"); }

}  // namespace zubrik::host::posix
