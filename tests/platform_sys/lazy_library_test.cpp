// Libraries opened when a feature first needs them: a missing library or function is told by
// name, and a found one is callable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sys/lazy_library.h"

namespace {

// The strlen field has the type of a pointer to ::strlen, so a symbol stored there can be called
// with strlen's own signature; error gathers the messages of OpenLazyLibrary and LazySymbol.
struct LibC {
    std::string error;
    decltype(&::strlen) strlen = nullptr;
    void* missing = nullptr;
};

TEST(LazyLibrary, MissingLibrariesAndFunctionsAreToldByName) {
    struct Case {
        const char* file;
        const char* function;
        const char* error;  // "" when the function is found
    } cases[] = {
        {"libc.so.6", "strlen", ""},
        {"libc.so.6", "vg_no_such_function", "libc.so.6 lacks vg_no_such_function"},
        {"libvg-no-such-library.so.1", "strlen", "libvg-no-such-library.so.1 cannot be loaded"},
    };
    // A library that fails to open is still passed to LazySymbol, and the expected error is the
    // load message, so a lookup on a failed handle leaves the earlier message in place.
    for (const Case& c : cases) {
        std::string error;
        void* lib = plat::OpenLazyLibrary(c.file, &error);
        void* f = plat::LazySymbol(lib, c.file, c.function, &error);
        EXPECT_EQ(error, c.error) << c.file << " " << c.function;
        // The lookup result is non-null exactly when no message was written.
        EXPECT_EQ(f != nullptr, error.empty()) << c.file << " " << c.function;
    }
}

TEST(LazyLibrary, TheFirstMissingFunctionIsKeptAndFoundOnesAreCallable) {
    LibC f;
    const char* file = "libc.so.6";
    void* lib = plat::OpenLazyLibrary(file, &f.error);
    // After this line f.strlen must be set, because the checks below call it.
    VG_LAZY_LOAD(strlen)
    f.missing = plat::LazySymbol(lib, file, "vg_first_missing", &f.error);
    // A second missing function also yields null, but the error is not overwritten: it still names
    // the first one.
    EXPECT_EQ(plat::LazySymbol(lib, file, "vg_second_missing", &f.error), nullptr);
    ASSERT_NE(f.strlen, nullptr);
    EXPECT_EQ(f.strlen("seven"), 5u);
    EXPECT_EQ(f.missing, nullptr);
    EXPECT_EQ(f.error, "libc.so.6 lacks vg_first_missing");
}

}  // namespace
