// A file source that sees every path asked for (opened or sized) before it forwards the call to
// the source it stands in front of: for tests that show which files the engine reads.
#pragma once

#include <string>

#include "platform/files/files.h"

namespace vgtest {

class WatchingFileSource : public plat::FileSource {
public:
    explicit WatchingFileSource(plat::FileSource& inner) : inner_(inner) {}
    plat::FileHandle Open(const plat::SjisString& path, bool async) override {
        Asked(path, true);
        return inner_.Open(path, async);
    }
    int Close(plat::FileHandle h) override { return inner_.Close(h); }
    int64_t Tell(plat::FileHandle h) override { return inner_.Tell(h); }
    int Seek(plat::FileHandle h, int64_t o, int origin) override { return inner_.Seek(h, o, origin); }
    size_t Read(void* b, size_t s, size_t n, plat::FileHandle h) override { return inner_.Read(b, s, n, h); }
    int Eof(plat::FileHandle h) override { return inner_.Eof(h); }
    int Idle(plat::FileHandle h) override { return inner_.Idle(h); }
    int64_t Size(const plat::SjisString& path) override {
        Asked(path, false);
        return inner_.Size(path);
    }

protected:
    // A path asked for: opened (`open`), or only its size.
    virtual void Asked(const std::string& path, bool open) = 0;

private:
    plat::FileSource& inner_;
};

}  // namespace vgtest
