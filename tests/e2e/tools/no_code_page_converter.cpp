// Preloaded into the program (LD_PRELOAD): a C library whose code-page converters cannot
// be opened, as one installed without its gconv modules. (GCONV_PATH cannot stand in for
// that: glibc searches its own folder after the ones it names.)
#include <iconv.h>

#include <cerrno>

extern "C" iconv_t iconv_open(const char*, const char*) {
  errno = EINVAL;  // the conversion is not supported
  return reinterpret_cast<iconv_t>(-1);
}
