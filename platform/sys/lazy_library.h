// Shared libraries that only one feature needs, opened when that feature is first used instead
// of with the program: each library, and the ones it pulls in, costs every start and exit.
//
//   #define MY_FUNCTIONS(X) X(libFoo_open) X(libFoo_close)
//   struct Foo { std::string error; MY_FUNCTIONS(VG_LAZY_POINTER) };
//   const Foo& F() {
//       static const Foo f = [] { Foo f; void* lib = plat::OpenLazyLibrary("libfoo.so.1", &f.error);
//                                 MY_FUNCTIONS(VG_LAZY_LOAD) return f; }();
//       return f; }
#pragma once

#include <string>

namespace plat {

// dlopen of the run-time name (RTLD_NOW | RTLD_LOCAL), never closed; nullptr, with the reason in
// *error, when it does not load.
void* OpenLazyLibrary(const char* file, std::string* error);
// The library's function of that name, or nullptr with *error set (if still empty) to say what
// is missing. A null lib gives nullptr and leaves *error as it is.
void* LazySymbol(void* lib, const char* file, const char* name, std::string* error);

}  // namespace plat

// A member holding a pointer to the function `name` as its header declares it.
#define VG_LAZY_POINTER(name) decltype(&::name) name = nullptr;
// Fills f.name from `lib` (opened from `file`), setting f.error if it is missing.
#define VG_LAZY_LOAD(name) \
    f.name = reinterpret_cast<decltype(f.name)>(plat::LazySymbol(lib, file, #name, &f.error));
