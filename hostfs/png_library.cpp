/*
 * Loads libpng at run time and hands out its functions through one table. The first call of
 * OpenPng runs Open, which finds the library and then each function by name. The outcome, good or
 * bad, stays in a static for the rest of the process, so a failed load is not tried again and
 * later callers get the same message.
 */
#include "hostfs/png_library.h"

#include <dlfcn.h>

namespace kazmap::host {
namespace {

// Two steps are needed: # does not expand its argument, so a single macro would give the
// constant's name instead of its number.
#define KAZMAP_PNG_TEXT(x) #x
#define KAZMAP_PNG_NUMBER(x) KAZMAP_PNG_TEXT(x)
// The shared library the headers belong to: libpng16.so.16.
constexpr const char* kLibraryName = "libpng" KAZMAP_PNG_NUMBER(
    PNG_LIBPNG_VER_DLLNUM) ".so." KAZMAP_PNG_NUMBER(PNG_LIBPNG_VER_SONUM);
#undef KAZMAP_PNG_NUMBER
#undef KAZMAP_PNG_TEXT

struct Opened {
  PngLibrary library{};
  bool ok = false;
  std::string error;
};

// Function is deduced from the table's field, whose type comes from png.h, so the cast follows the
// header's declaration.
template <typename Function>
bool Find(void* handle, const char* name, Function* function,
          std::string* error) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) {
    *error = std::string(kLibraryName) + ": no " + name;
    return false;
  }
  *function = reinterpret_cast<Function>(symbol);
  return true;
}

Opened Open() {
  Opened o;
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    o.error = why != nullptr ? why : kLibraryName;
    return o;
  }
  PngLibrary& l = o.library;
  // The && chain stops at the first name not found, so the error tells of that one.
  o.ok =
      Find(handle, "png_image_begin_read_from_memory",
           &l.begin_read_from_memory, &o.error) &&
      Find(handle, "png_image_finish_read", &l.finish_read, &o.error) &&
      Find(handle, "png_image_free", &l.free, &o.error) &&
      Find(handle, "png_image_write_to_memory", &l.write_to_memory, &o.error) &&
      Find(handle, "png_image_write_to_stdio", &l.write_to_stdio, &o.error);
  // The handle stays open to the end of the process either way: a library
  // without all of them is not asked again.
  return o;
}

}  // namespace

const PngLibrary* OpenPng(std::string* error) {
  static const Opened opened = Open();
  if (!opened.ok) {
    if (error != nullptr) *error = opened.error;
    return nullptr;
  }
  return &opened.library;
}

}  // namespace kazmap::host
