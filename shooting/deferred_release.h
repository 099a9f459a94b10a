// The base of objects that run a step which may delete their owner (a coroutine's resume, a
// BulletML runner's run): an owner deleted during the step releases the object, and the release
// waits until the step returns.
#pragma once

class CDeferredRelease {
public:
    // Frees the object now, or when its running step returns.
    static void Release(CDeferredRelease* object) {
        if (!object) return;
        if (object->running_) {
            object->releasePending_ = true;
            return;
        }
        delete object;
    }

protected:
    CDeferredRelease() = default;
    virtual ~CDeferredRelease() = default;
    CDeferredRelease(const CDeferredRelease&) = delete;
    CDeferredRelease& operator=(const CDeferredRelease&) = delete;

    bool Running() const { return running_; }
    void BeginStep() { running_ = true; }
    // Ends the step. True when the object was released during it: it is freed now and the caller
    // must not touch it again.
    bool EndStep() {
        running_ = false;
        if (!releasePending_) return false;
        delete this;
        return true;
    }

private:
    bool running_ = false;
    bool releasePending_ = false;
};

struct DeferredReleaseDeleter {
    void operator()(CDeferredRelease* object) const { CDeferredRelease::Release(object); }
};
