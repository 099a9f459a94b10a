// The task system: every per-frame object is a Task in one circular list sorted by ascending
// priority (lowest first; equal priorities in the order they were placed). Tasks live in a
// private memory space, the task heap. Deleting a task unlinks it at once; its memory returns to
// the heap two frames later, so a list walk standing on it (also when a task deletes itself during
// its update) can still step on. Each task carries a kind by which groups are found, drawn or
// deleted together.
//
// Every task is created with `new` and deleted with `delete`. `new` yields null (and no object)
// when there is no task heap or the heap has no memory left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

struct MemorySpace;
class Task;

// The bookkeeping of one task. It sits in front of the object in the task's block and outlives
// the object until the block is freed, so walks read the links and the alive flag of a destroyed
// task without touching the object itself.
struct TaskNode {
    Task* task = nullptr;
    TaskNode* prev = nullptr;
    TaskNode* next = nullptr;
    float priority = 0.5f;  // the list's sort key, kept beside the links for the insertion walk
    int32_t allocSize = 0;  // the size requested by `new`
    uint32_t handleSlot = 0;
    uint8_t alive = 0;    // 1 from construction until deletion
    uint8_t deleted = 0;  // 1 once deleted
    uint8_t linked = 0;   // the constructor ran and linked the task
    uint8_t view = 0;     // the view the task lives in (g_TaskView when it was made)
    uint32_t walkMark = 0;  // the serial of the last walk that visited the task
};

// A checked reference to a task across frames: Get() is null once the task was deleted, also
// after its memory has been reused.
class TaskHandle {
public:
    TaskHandle() = default;
    Task* Get() const;
    template <typename T>
    T* As() const {
        return dynamic_cast<T*>(Get());
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const TaskHandle&) const = default;

private:
    friend class Task;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

class Task {
public:
    static constexpr float kDefaultPriority = 0.5f;
    // The node's part of a task block. Blocks are 128-byte aligned: the node and the object's
    // first 16 bytes (its vtable pointer and node_) share a cache line, so a walk reads one line
    // per task to find it alive and call it.
    static constexpr size_t kNodeBytes = 48;

    // Links the task in at priority 0.5, kind 0 (before the first task of greater priority). The
    // derived constructor then usually sets `kind` and calls SetPriority.
    Task();
    // Unlinks the task, counts it out and queues its memory for the deferred free.
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void Update() = 0;
    virtual void Draw() = 0;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void* operator new[](std::size_t) = delete;
    // A task object has the ordinary alignment only (it follows its node in the block).
    static void* operator new(std::size_t, std::align_val_t) = delete;
    static void operator delete[](void*) = delete;

    // Moves the task before the first task of strictly greater priority (so after all tasks of
    // equal priority). Setting the priority it already has changes nothing.
    void SetPriority(float p);
    float GetPriority() const { return priority_; }
    // Deletes every other task of the kind.
    void KillOthersOfKind(int32_t kind);

    bool IsAlive() const { return node_ != nullptr && node_->alive != 0; }
    int32_t AllocSize() const { return node_ ? node_->allocSize : 0; }
    TaskHandle Handle() const;
    // The next live task in list order, wrapping to the head; this task when it is the only one.
    Task* NextInList() const;
    // The task linked after this one (the first after the last): for a live task in its update a
    // live task, or this task alone; null for a task not made by `new`. For fetching ahead.
    Task* NextLinked() const { return node_ ? node_->next->task : nullptr; }

    // The view the task lives in: g_TaskView when it was made (0 for an object not made by `new`).
    uint8_t View() const { return node_ ? node_->view : 0; }

private:
    friend class TaskLife;
    TaskNode* node_ = nullptr;  // null for an object not made by Task::operator new; beside the vtable

public:
    int32_t kind = 0;  // group number; 0 for a new task

private:
    float priority_ = kDefaultPriority;
};

// Whether a task is still alive after a call that may have deleted it, within the same frame: a
// deleted task's bookkeeping stays readable until the next FreeDeferredTasks, so this reads one
// flag where a handle looks its slot up. A task not made by `new` counts as gone.
class TaskLife {
public:
    explicit TaskLife(const Task& task) : node_(task.node_) {}
    bool Alive() const { return node_ != nullptr && node_->alive != 0; }

private:
    const TaskNode* node_;
};

// Globals of the task system.
extern MemorySpace* g_TaskHeap;    // null before InitTaskSystem and after ShutdownTaskSystem
extern TaskNode* g_TaskListHead;   // node of the lowest-priority task; null for an empty list
extern int32_t g_TaskCount;        // live tasks
extern int32_t g_TaskBytes;        // each live task counts (allocSize rounded down to 128) + 128
extern int32_t g_TaskFrameParity;  // incremented by FreeDeferredTasks; low bit picks the list
extern std::vector<TaskNode*> g_DeferredFreeLists[2];  // grow as needed: every task waits two frames

// Test seam: called with each task block (its object address) just before it returns to the heap.
extern void (*g_TaskMemoryFreedHook)(void* object);

// Shuts down any previous task system and makes a new task heap. False when the heap could not
// be made (then `new` of a task yields null).
bool InitTaskSystem();
// Deletes every task (destructors run), then releases the whole task heap in one step.
void ShutdownTaskSystem();

Task* FirstTask();
void UpdateAllTasks();
void DrawAllTasks();
// Tasks of this priority and above are drawn after the screen's fade and darkening (CMain's frame):
// a pause menu stays readable over a black screen.
constexpr float kDrawnAboveFadePriority = 1.0e6f;
// DrawAllTasks split in two: the tasks below the priority, then those at it and above.
void DrawTasksBelow(float priority);
void DrawTasksFrom(float priority);
// Above 0 while DrawAllTasks or DrawTasksOfKind walks the list: play state must not change there.
extern int32_t g_TaskDrawDepth;
void DrawTasksOfKind(int32_t kind);
void KillTasksOfKind(int32_t kind);
bool FindTaskOfKind(int32_t kind);
// The first live task of the kind in list order, or null.
Task* FirstTaskOfKind(int32_t kind);
// Once per frame, before the updates: returns the memory of the tasks deleted two frames before.
void FreeDeferredTasks();
void QueueDeferredFree(TaskNode* node);

// Views. A task is placed, drawn and reads the mouse in its view: 0 is the whole screen, other
// numbers belong to whoever installs g_TaskViewHook (CMain: the shooting world's view). A new task
// takes the current view; the update and draw walks make each task's own view current while it
// runs, so what a task makes lives in its view.
extern uint8_t g_TaskView;
// Called with the old and the new view whenever the current view changes; null: nothing to do.
extern void (*g_TaskViewHook)(uint8_t from, uint8_t to);
void SetTaskView(uint8_t view);
// Makes a view current for its lifetime and then restores the one before.
class TaskViewScope {
public:
    explicit TaskViewScope(uint8_t view) : saved_(g_TaskView) { SetTaskView(view); }
    ~TaskViewScope() { SetTaskView(saved_); }
    TaskViewScope(const TaskViewScope&) = delete;
    TaskViewScope& operator=(const TaskViewScope&) = delete;

private:
    uint8_t saved_;
};

// Calls fn for every task in list order with the same rules as the update walk: tasks deleted
// during the walk are stepped over, a task created behind the current position is visited, and a
// task that moves itself to another priority while it is visited is not visited again and makes
// the walk skip nothing: it goes on from the task's old place.
void WalkTasks(void (*fn)(Task* task, void* context), void* context);
template <typename F>
void ForEachTask(F&& fn) {
    using Fn = std::remove_reference_t<F>;
    WalkTasks([](Task* t, void* c) { (*static_cast<Fn*>(c))(t); },
              const_cast<void*>(static_cast<const void*>(&fn)));
}
template <typename F>
void ForEachTaskOfKind(int32_t kind, F&& fn) {
    ForEachTask([&](Task* t) {
        if (t->kind == kind) fn(t);
    });
}
