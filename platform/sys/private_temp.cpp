/*
 * Creates a uniquely named folder under the temporary folder with mkdtemp and returns its path in
 * engine form. MakeExecutable sets a file's mode to 0700.
 */
#include "platform/sys/private_temp.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/sys/sys.h"
#include "platform/text/encoding.h"

namespace plat {

SjisString CreatePrivateTempDir(const char* prefix) {
    std::string templ = ToDiskPath(GetTempDir());
    if (!templ.empty() && templ.back() != '/') templ += '/';
    templ += prefix;
    templ += "-XXXXXX";
    if (!mkdtemp(templ.data())) return {};  // mkdtemp creates the folder with mode 0700
    SjisString out = Utf8ToSjis(templ);
    // "/tmp/x-ab12CD" becomes "\tmp\x-ab12CD\".
    for (char& c : out)
        if (c == '/') c = '\\';
    out += '\\';
    return out;
}

bool MakeExecutable(const SjisString& path) { return chmod(ToDiskPath(path).c_str(), 0700) == 0; }

}  // namespace plat
