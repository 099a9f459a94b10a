// Deletion hazards of the shooting game's tasks, meant to run under the sanitizers: children that
// hold their parent by handle through a time stop, and a coroutine whose script deletes the
// coroutine's own owner.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <vector>

#include "core/lua/lua_host.h"
#include "core/task/task.h"
#include "shooting/script_coroutine.h"

namespace {

class Parent : public Task {
public:
    void Update() override {}
    void Draw() override {}
    int value = 7;
};

// Reads its parent every update through the handle; ends on the first update without one.
class Child : public Task {
public:
    explicit Child(TaskHandle parent) : parent_(parent) {}
    void Update() override {
        Parent* p = parent_.As<Parent>();
        if (!p) {
            ++ended;
            delete this;
            return;
        }
        sum += p->value;
    }
    void Draw() override {}
    static inline int ended = 0;
    static inline long sum = 0;

private:
    TaskHandle parent_;
};

class Filler : public Task {
public:
    void Update() override {}
    void Draw() override {}
    char bytes[96] = {};
};

// The parent dies in the first frame of a 60-frame time stop in which only the memory of deleted
// tasks is returned and reused by many new tasks; the children, not updated meanwhile, end on
// their first update after the stop without reading the parent's old memory.
TEST(TaskReferences, ChildrenOfAParentKilledDuringATimeStopEndOnTheirFirstUpdate) {
    ASSERT_TRUE(InitTaskSystem());
    Child::ended = 0;
    Child::sum = 0;
    auto* parent = new Parent;
    std::vector<Child*> children;
    for (int i = 0; i < 20; ++i) children.push_back(new Child(parent->Handle()));
    UpdateAllTasks();
    EXPECT_EQ(Child::sum, 20 * 7);

    delete parent;
    for (int frame = 0; frame < 60; ++frame) {
        FreeDeferredTasks();
        std::vector<Filler*> fillers;
        for (int i = 0; i < 200; ++i) fillers.push_back(new Filler);
        for (Filler* f : fillers) delete f;
    }
    FreeDeferredTasks();
    UpdateAllTasks();
    EXPECT_EQ(Child::ended, 20);
    EXPECT_EQ(g_TaskCount, 0);
    ShutdownTaskSystem();
}

// The owner of a stage coroutine; the script's KillOwner deletes it from inside the coroutine.
class CoroutineOwner : public Task {
public:
    CoroutineOwner(CLua* lua, const char* function) : coroutine_(CScriptCoroutine::Create(lua, function)) {
        current = this;
    }
    ~CoroutineOwner() override {
        if (current == this) current = nullptr;
    }
    void Update() override {
        if (!coroutine_) {
            delete this;
            return;
        }
        TaskHandle self = Handle();
        const bool yielded = coroutine_->Resume();
        if (!self) {
            ++deletedDuringResume;
            return;
        }
        ++resumes;
        if (!yielded) delete this;
    }
    void Draw() override {}

    static inline CoroutineOwner* current = nullptr;
    static inline int deletedDuringResume = 0;
    static inline int resumes = 0;

private:
    ScriptCoroutinePtr coroutine_;
};

int KillOwner(lua_State*) {
    delete CoroutineOwner::current;
    return 0;
}

TEST(TaskReferences, ACoroutineThatDeletesItsOwnerIsFreedAfterItsResume) {
    ASSERT_TRUE(InitTaskSystem());
    {
        CLua lua;
        lua.Register(KillOwner, "KillOwner");
        const std::string script =
            "function Stage() coroutine.yield() KillOwner() for i = 1, 3 do local t = {} end "
            "collectgarbage() coroutine.yield() end\n"
            "function Quiet() coroutine.yield() end";
        ASSERT_TRUE(lua.DoBuffer(script.data(), script.size(), "stage"));
        CoroutineOwner::deletedDuringResume = CoroutineOwner::resumes = 0;
        new CoroutineOwner(&lua, "Stage");
        EXPECT_EQ(lua.UsedThreadSlots(), 1);
        UpdateAllTasks();  // first yield
        UpdateAllTasks();  // the script deletes the owner, collects, yields
        EXPECT_EQ(CoroutineOwner::resumes, 1);
        EXPECT_EQ(CoroutineOwner::deletedDuringResume, 1);
        EXPECT_EQ(g_TaskCount, 0);
        EXPECT_EQ(lua.UsedThreadSlots(), 0);  // freed once the resume returned

        // An owner deleted between frames frees its coroutine at once.
        auto* quiet = new CoroutineOwner(&lua, "Quiet");
        UpdateAllTasks();
        delete quiet;
        EXPECT_EQ(lua.UsedThreadSlots(), 0);
        ShutdownTaskSystem();
    }
}

}  // namespace
