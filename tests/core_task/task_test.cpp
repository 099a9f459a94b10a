// The task list: ordering, walks that survive deletions, deferred freeing, handles and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memory/allocator.h"
#include "core/task/task.h"

namespace {

std::string g_Log;  // what the walks did, as "U<name>" / "D<name>" / "~<name>"
int g_Destroyed = 0;

class Probe : public Task {
public:
    explicit Probe(char name, int kind = 0, float priority = kDefaultPriority) : name_(name) {
        this->kind = kind;
        if (priority != kDefaultPriority) SetPriority(priority);
    }
    ~Probe() override {
        g_Log += '~';
        g_Log += name_;
        ++g_Destroyed;
        if (onDestroy) onDestroy();
    }
    void Update() override {
        g_Log += 'U';
        g_Log += name_;
        if (onUpdate) onUpdate(this);
    }
    void Draw() override {
        g_Log += 'D';
        g_Log += name_;
    }
    char name() const { return name_; }
    std::function<void(Probe*)> onUpdate;
    std::function<void()> onDestroy;
    unsigned char payload[200] = {};

private:
    char name_;
};

std::string Order() {
    std::string s;
    Task* head = FirstTask();
    if (!head) return s;
    Task* t = head;
    do {
        s += static_cast<Probe*>(t)->name();
        t = t->NextInList();
    } while (t != head);
    return s;
}

class TaskSystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitTaskSystem());
        g_Log.clear();
        g_Destroyed = 0;
    }
    void TearDown() override { ShutdownTaskSystem(); }
    // One frame as the frame loop runs it.
    void Frame() {
        FreeDeferredTasks();
        UpdateAllTasks();
    }
};

TEST_F(TaskSystem, OrderFollowsPriorityThenPlacement) {
    struct Step {
        char task;          // create this task, or
        char move;          // move this task
        float priority;     // to this priority (or create with it)
        const char* order;  // list order afterwards, head first
    } steps[] = {
        {'A', 0, 0.5f, "A"},        {'B', 0, 0.5f, "AB"},
        {'C', 0, 0.5f, "ABC"},      {0, 'B', 0.25f, "BAC"},  // a lower priority makes the head
        {'D', 0, 0.5f, "BACD"},                              // behind the other 0.5 tasks
        {0, 'A', 0.5f, "BACD"},                              // the same priority changes nothing
        {0, 'C', 0.25f, "BCAD"},  // moved to a shared priority: after the equal ones
        {'E', 0, 9.0f, "BCADE"},    {'F', 0, -1.0f, "FBCADE"},
        {0, 'F', 100.0f, "BCADEF"},  // the head moves to the end
        {0, 'E', 0.5f, "BCADEF"},    // after A and D
    };
    std::vector<Probe*> tasks;
    auto find = [&](char n) {
        return *std::find_if(tasks.begin(), tasks.end(), [n](Probe* p) { return p->name() == n; });
    };
    for (const auto& s : steps) {
        if (s.task) {
            Probe* p = new Probe(s.task, 0, s.priority);
            ASSERT_NE(p, nullptr);
            tasks.push_back(p);
        } else {
            find(s.move)->SetPriority(s.priority);
        }
        EXPECT_EQ(Order(), s.order) << "after " << (s.task ? s.task : s.move);
    }
    EXPECT_EQ(g_TaskCount, 6);
    EXPECT_EQ(g_TaskBytes, 6 * ((static_cast<int32_t>(sizeof(Probe)) & ~127) + 128));
}

TEST_F(TaskSystem, PlacementStaysRightAfterDeletionsAndNestedCreation) {
    Probe* a = new Probe('A', 0, 2.0f);
    Probe* b = new Probe('B', 0, 2.0f);
    new Probe('C', 0, 3.0f);
    delete b;  // the last task of priority 2 goes
    new Probe('D', 0, 2.0f);
    EXPECT_EQ(Order(), "ADC");
    delete a;
    Probe* d = static_cast<Probe*>(FirstTask());
    delete d;  // no task of priority 2 is left
    new Probe('E', 0, 2.0f);
    new Probe('F', 0, 1.0f);
    new Probe('G', 0, 2.5f);
    EXPECT_EQ(Order(), "FEGC");

    // A task created while evaluating another task's constructor arguments: both are linked.
    struct Holder : Probe {
        explicit Holder(Probe* inner) : Probe('H', 0, 9.0f), inner(inner) {}
        Probe* inner;
    };
    Holder* h = new Holder(new Probe('I', 0, 8.0f));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsAlive());
    EXPECT_TRUE(h->inner->IsAlive());
    EXPECT_EQ(Order(), "FEGCIH");
    EXPECT_EQ(g_TaskCount, 6);
}

// Deletions during the update walk: nothing destroyed is ever called, every live task once.
TEST_F(TaskSystem, UpdateWalkSurvivesDeletionsInsideUpdates) {
    struct Case {
        const char* name;
        std::function<void(std::vector<Probe*>&)> arrange;  // tasks A..E (kinds: A0 B1 C1 D1 E0)
        const char* log;
        const char* left;
    } cases[] = {
        {"self-delete", [](auto& t) { t[1]->onUpdate = [](Probe* p) { delete p; }; }, "UAUB~BUCUDUE", "ACDE"},
        {"head deletes itself", [](auto& t) { t[0]->onUpdate = [](Probe* p) { delete p; }; }, "UA~AUBUCUDUE", "BCDE"},
        {"head deletes itself and its successor",
         [](auto& t) {
             Probe* b = t[1];
             t[0]->onUpdate = [b](Probe* p) {
                 delete p;
                 delete b;
             };
         },
         "UA~A~BUCUDUE", "CDE"},
        {"self then successor",
         [](auto& t) {
             Probe* c = t[2];
             t[1]->onUpdate = [c](Probe* p) {
                 delete p;
                 delete c;
             };
         },
         "UAUB~B~CUDUE", "ADE"},
        {"kill own kind from inside", [](auto& t) { t[1]->onUpdate = [](Probe*) { KillTasksOfKind(1); }; },
         "UAUB~B~C~DUE", "AE"},
        {"kill following run then head",
         [](auto& t) {
             Probe* a = t[0];
             t[2]->onUpdate = [a](Probe*) {
                 KillTasksOfKind(1);
                 delete a;
             };
         },
         "UAUBUC~B~C~D~A", "E"},  // E became the head: the walk ends there this frame
        {"last deletes the head",
         [](auto& t) {
             TaskHandle a = t[0]->Handle();
             t[4]->onUpdate = [a](Probe*) { delete a.Get(); };  // null once deleted
         },
         "UAUBUCUDUE~A", "BCDE"},
        {"destructor deletes its neighbour",
         [](auto& t) {
             Probe* d = t[3];
             t[2]->onDestroy = [d] { delete d; };
             t[2]->onUpdate = [](Probe* p) { delete p; };
         },
         "UAUBUC~C~DUE", "ABE"},
        {"everything",
         [](auto& t) {
             t[0]->onUpdate = [](Probe*) {
                 KillTasksOfKind(0);
                 KillTasksOfKind(1);
             };
         },
         "UA~A~E~B~C~D", ""},
    };
    for (const auto& c : cases) {
        ShutdownTaskSystem();
        ASSERT_TRUE(InitTaskSystem());
        std::vector<Probe*> t;
        const char names[] = "ABCDE";
        const int kinds[] = {0, 1, 1, 1, 0};
        for (int i = 0; i < 5; ++i) t.push_back(new Probe(names[i], kinds[i]));
        c.arrange(t);
        g_Log.clear();
        UpdateAllTasks();
        EXPECT_EQ(g_Log, c.log) << c.name;
        EXPECT_EQ(Order(), c.left) << c.name;
        EXPECT_EQ(g_TaskCount, static_cast<int32_t>(std::strlen(c.left))) << c.name;
        g_Log.clear();
        UpdateAllTasks();  // the next walk sees exactly the survivors
        std::string expected;
        for (const char* n = c.left; *n; ++n) expected += std::string("U") + *n;
        EXPECT_EQ(g_Log, expected) << c.name;
    }
}

TEST_F(TaskSystem, OnlyTaskReplacingItselfEndsTheWalk) {
    Probe* a = new Probe('A');
    a->onUpdate = [](Probe* p) {
        delete p;
        new Probe('B');
    };
    UpdateAllTasks();
    EXPECT_EQ(g_Log, "UA~A");
    EXPECT_EQ(Order(), "B");
    g_Log.clear();
    UpdateAllTasks();
    EXPECT_EQ(g_Log, "UB");
}

TEST_F(TaskSystem, TasksCreatedDuringTheWalkAreVisitedOnlyBehindTheCursor) {
    Probe* a = new Probe('A', 0, 1.0f);
    new Probe('B', 0, 3.0f);
    a->onUpdate = [done = false](Probe*) mutable {
        if (done) return;
        done = true;
        new Probe('x', 0, 2.0f);  // behind A: visited this frame
        new Probe('y', 0, 0.0f);  // in front of A, new head: not this frame
    };
    UpdateAllTasks();
    EXPECT_EQ(g_Log, "UAUxUB");
    EXPECT_EQ(Order(), "yAxB");
}

TEST_F(TaskSystem, KindOperations) {
    EXPECT_FALSE(FindTaskOfKind(0));  // empty list
    UpdateAllTasks();
    DrawAllTasks();
    EXPECT_EQ(g_Log, "");
    Probe* a = new Probe('A', 5, 1.0f);
    new Probe('B', 6, 2.0f);
    Probe* c = new Probe('C', 5, 3.0f);
    new Probe('D', 5, 4.0f);
    DrawTasksOfKind(5);
    EXPECT_EQ(g_Log, "DADCDD");
    std::string seen;
    ForEachTaskOfKind(5, [&](Task* t) { seen += static_cast<Probe*>(t)->name(); });
    EXPECT_EQ(seen, "ACD");
    EXPECT_EQ(FirstTaskOfKind(5), a);
    c->KillOthersOfKind(5);
    EXPECT_EQ(Order(), "BC");
    EXPECT_TRUE(FindTaskOfKind(5));
    KillTasksOfKind(5);
    EXPECT_FALSE(FindTaskOfKind(5));
    EXPECT_EQ(Order(), "B");
    KillTasksOfKind(6);  // the head and only task
    EXPECT_EQ(FirstTask(), nullptr);
    EXPECT_EQ(g_TaskCount, 0);
    EXPECT_EQ(g_TaskBytes, 0);
}

// Memory of a task deleted in frame N stays intact through frame N+1 and returns in frame N+2.
std::vector<void*> g_Freed;
void RecordFree(void* object) {
    g_Freed.push_back(object);
}

TEST_F(TaskSystem, DeletedTasksAreFreedTwoFramesLater) {
    g_TaskMemoryFreedHook = RecordFree;
    g_Freed.clear();
    for (int count : {1, 5000}) {
        std::vector<Probe*> victims;
        for (int i = 0; i < count; ++i) {
            Probe* p = new Probe('v');
            ASSERT_NE(p, nullptr);
            std::memset(p->payload, 0xC3, sizeof p->payload);
            victims.push_back(p);
        }
        Frame();  // frame N: the update deletes them all
        g_Freed.clear();
        for (Probe* p : victims) delete p;
        EXPECT_EQ(g_TaskCount, 0);
        EXPECT_EQ(g_TaskBytes, 0);
        auto intact = [&] {
            for (Probe* p : victims) {
                const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p->payload);
                for (size_t i = 0; i < sizeof p->payload; ++i) {
                    if (bytes[i] != 0xC3) return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(intact()) << count;
        Frame();  // N+1
        EXPECT_TRUE(g_Freed.empty()) << count;
        EXPECT_TRUE(intact()) << count;
        FreeDeferredTasks();  // N+2
        EXPECT_EQ(g_Freed.size(), static_cast<size_t>(count));
        std::vector<void*> expected(victims.begin(), victims.end());
        std::sort(expected.begin(), expected.end());
        std::sort(g_Freed.begin(), g_Freed.end());
        EXPECT_EQ(g_Freed, expected);
        UpdateAllTasks();
    }
    g_TaskMemoryFreedHook = nullptr;
}

TEST_F(TaskSystem, HandlesTurnNullOnDeletionAndStayNullAfterReuse) {
    Probe* a = new Probe('A');
    TaskHandle h = a->Handle();
    EXPECT_EQ(h.Get(), a);
    EXPECT_EQ(h.As<Probe>(), a);
    delete a;
    EXPECT_EQ(h.Get(), nullptr);
    for (int i = 0; i < 3; ++i) FreeDeferredTasks();
    Probe* b = new Probe('B');  // likely the same block and the same slot
    EXPECT_FALSE(h);
    EXPECT_TRUE(b->Handle());
    EXPECT_EQ(TaskHandle().Get(), nullptr);
}

// A life check taken before a call tells afterwards whether the call deleted the task, also when a
// new task was made in the meantime; a task not made by `new` never counts as alive.
TEST_F(TaskSystem, LifeChecksSeeDeletionsDuringTheFrame) {
    Probe* keeps = new Probe('K');
    Probe* dies = new Probe('D');
    Probe* replaced = new Probe('R');
    const TaskLife keepsLife(*keeps), diesLife(*dies), replacedLife(*replaced);
    dies->onUpdate = [](Probe* self) { delete self; };
    replaced->onUpdate = [](Probe* self) {
        delete self;
        new Probe('N');
    };
    Frame();
    EXPECT_EQ(g_Log, "UKUD~DUR~R");
    EXPECT_TRUE(keepsLife.Alive());
    EXPECT_FALSE(diesLife.Alive());
    EXPECT_FALSE(replacedLife.Alive());
    FreeDeferredTasks();  // the deleted tasks' memory waits one more frame
    EXPECT_FALSE(diesLife.Alive());
    Probe outside('O');
    EXPECT_FALSE(TaskLife(outside).Alive());
}

TEST_F(TaskSystem, ShutdownRunsEveryDestructorAndReleasesTheHeap) {
    ShutdownTaskSystem();
    AllocatorSystemStats before = GetAllocatorSystemStats();
    Probe* none = new Probe('X');  // no task heap: no object
    EXPECT_EQ(none, nullptr);
    ASSERT_TRUE(InitTaskSystem());
    // More than the heap's first 50 MiB.
    struct Big : Task {
        unsigned char bytes[64 * 1024];
        void Update() override {}
        void Draw() override {}
        ~Big() override { ++g_Destroyed; }
    };
    for (int i = 0; i < 900; ++i) {
        Big* b = new Big;
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
        b->bytes[sizeof b->bytes - 1] = 1;
    }
    for (int i = 0; i < 100; ++i) new Probe('p');
    for (int i = 0; i < 50; ++i) delete FirstTask();  // some wait on the deferred lists
    EXPECT_EQ(g_TaskCount, 950);
    g_Destroyed = 0;
    ShutdownTaskSystem();
    EXPECT_EQ(g_Destroyed, 950);
    EXPECT_EQ(g_TaskHeap, nullptr);
    EXPECT_EQ(FirstTask(), nullptr);
    if (!kUsesSystemMalloc) {
        EXPECT_EQ(GetAllocatorSystemStats().mappedBytes, before.mappedBytes);
    }
    ASSERT_TRUE(InitTaskSystem());  // for TearDown
}

// The list against a small model of its rules, over random sequences of operations: a task is
// placed before the first task of strictly greater priority (a new task at 0.5, then moved by
// its constructor); a priority change on the only task moves nothing but still counts for later
// placements; KillOthersOfKind walks from the caller's successor round to the caller, excluded.
class Modelled : public Task {
public:
    Modelled(int id, int32_t kind, float priority, bool killOthers) : id(id) {
        this->kind = kind;
        if (killOthers) KillOthersOfKind(kind);
        SetPriority(priority);
    }
    void Update() override {}
    void Draw() override {}
    int id;
};

struct ModelTask {
    int id;
    float priority;
    int32_t kind;
};

void ModelPlace(std::vector<ModelTask>& list, ModelTask t) {
    auto at =
        std::find_if(list.begin(), list.end(), [&](const ModelTask& m) { return m.priority > t.priority; });
    list.insert(at, t);
}

void ModelSetPriority(std::vector<ModelTask>& list, size_t i, float p) {
    if (list[i].priority == p) return;
    list[i].priority = p;
    if (list.size() == 1) return;
    ModelTask t = list[i];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    ModelPlace(list, t);
}

std::vector<int> ListedIds() {
    std::vector<int> ids;
    Task* head = FirstTask();
    for (Task* t = head; t != nullptr;) {
        ids.push_back(static_cast<Modelled*>(t)->id);
        t = t->NextInList();
        if (t == head) break;
    }
    return ids;
}

TEST_F(TaskSystem, ListFollowsTheReferenceModel) {
    const float priorities[] = {0.25f, 0.5f, 1.0f, 100.0f, 3000.0f};
    std::mt19937 rng(1234);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int round = 0; round < 300; ++round) {
        ShutdownTaskSystem();
        ASSERT_TRUE(InitTaskSystem());
        std::vector<ModelTask> model;
        std::map<int, TaskHandle> live;  // by id; a handle turns null once its task is deleted
        std::string history;
        int nextId = 0;
        for (int step = 0; step < 40; ++step) {
            const size_t op = model.empty() ? 0 : pick(6);
            if (op <= 1) {  // create, sometimes a task that kills the others of its kind at birth
                const ModelTask t{nextId++, priorities[pick(5)], static_cast<int32_t>(pick(3))};
                const bool killer = op == 1;
                ModelPlace(model, {t.id, Task::kDefaultPriority, t.kind});
                if (killer) {
                    std::erase_if(model,
                                  [&](const ModelTask& m) { return m.kind == t.kind && m.id != t.id; });
                }
                auto self = std::find_if(model.begin(), model.end(), [&](auto& m) { return m.id == t.id; });
                ModelSetPriority(model, static_cast<size_t>(self - model.begin()), t.priority);
                Modelled* task = new Modelled(t.id, t.kind, t.priority, killer);
                ASSERT_NE(task, nullptr);
                live[t.id] = task->Handle();
                history += (killer ? " K" : " N") + std::to_string(t.id) + "@" + std::to_string(t.priority);
            } else if (op == 2) {  // move
                const size_t i = pick(model.size());
                const float p = priorities[pick(5)];
                Modelled* task = live[model[i].id].As<Modelled>();
                ASSERT_NE(task, nullptr);
                history += " M" + std::to_string(model[i].id) + "@" + std::to_string(p);
                ModelSetPriority(model, i, p);
                task->SetPriority(p);
            } else if (op == 3) {  // delete one
                const size_t i = pick(model.size());
                Modelled* task = live[model[i].id].As<Modelled>();
                ASSERT_NE(task, nullptr);
                history += " D" + std::to_string(model[i].id);
                delete task;
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (op == 4) {  // kill a kind
                const int32_t k = static_cast<int32_t>(pick(3));
                history += " X" + std::to_string(k);
                std::erase_if(model, [&](const ModelTask& m) { return m.kind == k; });
                KillTasksOfKind(k);
            } else {  // one task kills the others of a kind
                const size_t i = pick(model.size());
                const int32_t k = static_cast<int32_t>(pick(3));
                const int caller = model[i].id;
                Modelled* task = live[caller].As<Modelled>();
                ASSERT_NE(task, nullptr);
                history += " O" + std::to_string(caller) + "/" + std::to_string(k);
                std::erase_if(model, [&](const ModelTask& m) { return m.kind == k && m.id != caller; });
                task->KillOthersOfKind(k);
            }
            std::erase_if(live, [](const auto& entry) { return !entry.second; });
            std::vector<int> expected;
            for (const ModelTask& m : model) expected.push_back(m.id);
            ASSERT_EQ(ListedIds(), expected) << "round " << round << ":" << history;
            ASSERT_EQ(g_TaskCount, static_cast<int32_t>(model.size()));
            if (step % 8 == 7) FreeDeferredTasks();
        }
    }
}

TEST_F(TaskSystem, FirstTaskMovedAloneStillOrdersLaterTasks) {
    // The first task of a screen sets its priority while it is alone in the list.
    new Probe('A', 0, 3000.0f);
    new Probe('B', 0, 0.5f);
    new Probe('C', 0, 100.0f);
    EXPECT_EQ(Order(), "BCA");
    UpdateAllTasks();
    EXPECT_EQ(g_Log, "UBUCUA");

    // A task that clears its kind in its constructor while alone survives its own call.
    ShutdownTaskSystem();
    ASSERT_TRUE(InitTaskSystem());
    struct Single : Probe {
        Single() : Probe('S', 7) { KillOthersOfKind(7); }
    };
    Single* s = new Single;
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsAlive());
    EXPECT_EQ(g_TaskCount, 1);
    EXPECT_EQ(Order(), "S");
}

}  // namespace

namespace {

// A task that moves itself to another priority while it updates: every task is updated exactly
// once in that frame, wherever the mover goes (behind, ahead, to the front, alone), and the
// order afterwards follows the new priority.
TEST_F(TaskSystem, TaskMovingItselfDuringTheWalkIsVisitedOnceAndSkipsNothing) {
    struct Case {
        char mover;
        float to;
        const char* updates;
        const char* order;
    } cases[] = {
        {'b', 10, "UaUbUcUd", "acdb"},  // from the middle to the end
        {'b', 3.5f, "UaUbUcUd", "acbd"},  // one step later
        {'c', 0.5f, "UaUbUcUd", "cabd"},  // to the front
        {'a', 10, "UaUbUcUd", "bcda"},  // the head to the end
        {'a', 3.5f, "UaUbUcUd", "bcad"},  // the head into the middle
        {'d', 0.5f, "UaUbUcUd", "dabc"},  // the tail to the front
        {'d', 2.5f, "UaUbUcUd", "abdc"},  // the tail back
    };
    for (const Case& c : cases) {
        ShutdownTaskSystem();
        ASSERT_TRUE(InitTaskSystem());
        g_Log.clear();
        for (char n : {'a', 'b', 'c', 'd'}) {
            auto* p = new Probe(n, 0, 1.0f + (n - 'a'));
            if (n == c.mover) p->onUpdate = [to = c.to](Probe* self) { self->SetPriority(to); };
        }
        UpdateAllTasks();
        EXPECT_EQ(g_Log, c.updates) << c.mover << " to " << c.to;
        EXPECT_EQ(Order(), c.order) << c.mover << " to " << c.to;
        g_Log.clear();
        UpdateAllTasks();  // the next frame walks the new order
        std::string expected;
        for (char n : std::string(c.order)) expected += std::string("U") + n;
        EXPECT_EQ(g_Log, expected);
    }
    // Alone, moving twice, and moving then deleting itself.
    ShutdownTaskSystem();
    ASSERT_TRUE(InitTaskSystem());
    g_Log.clear();
    auto* alone = new Probe('a', 0, 1);
    alone->onUpdate = [](Probe* self) { self->SetPriority(self->GetPriority() + 1); };
    UpdateAllTasks();
    EXPECT_EQ(g_Log, "Ua");
    auto* b = new Probe('b', 0, 5);
    new Probe('c', 0, 6);
    b->onUpdate = [](Probe* self) {
        self->SetPriority(0.5f);
        self->SetPriority(9);
        delete self;
    };
    g_Log.clear();
    UpdateAllTasks();
    EXPECT_EQ(g_Log, "UaUb~bUc");
}

}  // namespace

namespace {

// A task lives in the view current when it was made: a scope's, or during the walks the view of
// the task being updated or drawn. The hook hears every change of the current view, and each
// walk ends in the view it began in.
TEST_F(TaskSystem, TasksLiveInTheViewTheyWereMadeInAndTheWalksSwitchToIt) {
    std::string switches;
    static std::string* g_Switches;
    g_Switches = &switches;
    g_TaskViewHook = [](uint8_t from, uint8_t to) { *g_Switches += std::to_string(from) + ">" + std::to_string(to) + " "; };
    auto* a = new Probe('a', 0, 1.0f);
    Probe* b = nullptr;
    {
        TaskViewScope view(1);
        b = new Probe('b', 0, 2.0f);
    }
    new Probe('c', 0, 3.0f);
    Probe* made = nullptr;
    b->onUpdate = [&made](Probe* self) {
        if (!made) made = new Probe('m', 0, 4.0f);
        self->onUpdate = nullptr;
    };
    EXPECT_EQ(switches, "0>1 1>0 ");
    switches.clear();
    Frame();  // a, b (makes m behind the cursor), c, m
    EXPECT_EQ(g_Log, "UaUbUcUm");
    EXPECT_EQ((std::vector<int>{a->View(), b->View(), made->View()}), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(switches, "0>1 1>0 0>1 1>0 ");
    switches.clear();
    DrawTasksOfKind(0);
    EXPECT_EQ(switches, "0>1 1>0 0>1 1>0 ");
    switches.clear();
    {
        TaskViewScope view(1);  // a walk begun in a view returns to it
        DrawAllTasks();
    }
    EXPECT_EQ(switches, "0>1 1>0 0>1 1>0 0>1 1>0 ");
    EXPECT_EQ(g_TaskView, 0);
    g_TaskViewHook = nullptr;
}

}  // namespace
