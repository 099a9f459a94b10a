#include "core/task/task.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>

#include "core/memory/allocator.h"

MemorySpace* g_TaskHeap = nullptr;
TaskNode* g_TaskListHead = nullptr;
int32_t g_TaskCount = 0;
int32_t g_TaskBytes = 0;
int32_t g_TaskFrameParity = 0;
std::vector<TaskNode*> g_DeferredFreeLists[2];
void (*g_TaskMemoryFreedHook)(void* object) = nullptr;
uint8_t g_TaskView = 0;
void (*g_TaskViewHook)(uint8_t from, uint8_t to) = nullptr;

void SetTaskView(uint8_t view) {
    if (view == g_TaskView) return;
    const uint8_t from = g_TaskView;
    g_TaskView = view;
    if (g_TaskViewHook) g_TaskViewHook(from, view);
}

static_assert(sizeof(TaskNode) <= Task::kNodeBytes);
static_assert(Task::kNodeBytes % alignof(std::max_align_t) == 0, "objects keep the ordinary alignment");
static_assert(Task::kNodeBytes + 16 <= 64, "the node and the object's head share the block's first line");

namespace {

// Blocks handed out by Task::operator new whose Task constructor has not run yet; the constructor
// adopts the one it lies in. More than one waits when a constructor argument creates a task.
constexpr int kMaxPending = 32;
TaskNode* g_Pending[kMaxPending];
int g_PendingCount = 0;

void DropPending(int i) {
    g_Pending[i] = g_Pending[--g_PendingCount];
}
// The last task of each priority present in the list, by priority: a new place is found by one
// search among the distinct priorities instead of a walk over the tasks.
std::map<float, TaskNode*> g_LastOfPriority;

char* ObjectOf(TaskNode* node) {
    return reinterpret_cast<char*>(node) + Task::kNodeBytes;
}
TaskNode* NodeOf(void* object) {
    return reinterpret_cast<TaskNode*>(static_cast<char*>(object) - Task::kNodeBytes);
}

int32_t AccountedBytes(int32_t allocSize) {
    return (allocSize & ~127) + 128;
}

// --- handles: slots with generations ---

struct HandleSlot {
    Task* task;
    uint32_t generation;
};
std::vector<HandleSlot> g_HandleSlots(1, HandleSlot{nullptr, 0});  // slot 0 is never used
std::vector<uint32_t> g_FreeSlots;

uint32_t TakeSlot(Task* task) {
    uint32_t slot;
    if (!g_FreeSlots.empty()) {
        slot = g_FreeSlots.back();
        g_FreeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(g_HandleSlots.size());
        g_HandleSlots.push_back(HandleSlot{nullptr, 1});
    }
    g_HandleSlots[slot].task = task;
    return slot;
}

void DropSlot(uint32_t slot) {
    if (slot == 0) return;
    g_HandleSlots[slot].task = nullptr;
    g_HandleSlots[slot].generation += 1;
    g_FreeSlots.push_back(slot);
}

// --- list ---

// The index must stay complete, or tasks would be placed out of order: no memory for it is fatal.
void RecordLast(float priority, TaskNode* node) {
    try {
        g_LastOfPriority[priority] = node;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tasks: out of memory for the priority index\n");
        std::abort();
    }
}

// Links the node before the first task of strictly greater priority; at the end when none.
void LinkByPriority(TaskNode* node, float priority) {
    node->priority = priority;
    TaskNode* head = g_TaskListHead;
    if (head == nullptr) {
        node->prev = node->next = node;
        g_TaskListHead = node;
        if (priority == priority) RecordLast(priority, node);
        return;
    }
    TaskNode* at;
    if (head->prev->priority <= priority || priority != priority) {  // a NaN goes to the end too
        at = head;  // behind everything: the usual case, equal priorities append
    } else if (head->priority > priority) {
        at = head;  // a new head
    } else if (auto it = g_LastOfPriority.upper_bound(priority); it != g_LastOfPriority.begin()) {
        at = std::prev(it)->second->next;  // behind the last task of the greatest priority not above
    } else {
        // head <= priority < tail: the first greater task lies strictly between. Search from both
        // ends at once; the nearer end finds it.
        TaskNode* front = head->next;
        TaskNode* back = head->prev;  // greater than priority; the answer is back or before it
        for (;;) {
            if (front->priority > priority) {
                at = front;
                break;
            }
            if (!(back->prev->priority > priority)) {
                at = back;
                break;
            }
            front = front->next;
            back = back->prev;
        }
    }
    node->next = at;
    node->prev = at->prev;
    at->prev->next = node;
    at->prev = node;
    if (at == head && head->priority > priority) g_TaskListHead = node;
    if (priority == priority) RecordLast(priority, node);  // last of its priority; no NaN key
}

// Takes the node out of the list; its own links stay as they are.
void Unlink(TaskNode* node) {
    if (auto it = g_LastOfPriority.find(node->priority); it != g_LastOfPriority.end() && it->second == node) {
        if (node->prev != node && node->prev->priority == node->priority) {
            it->second = node->prev;
        } else {
            g_LastOfPriority.erase(it);
        }
    }
    if (g_TaskListHead == node) g_TaskListHead = node->next == node ? nullptr : node->next;
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

void FreeNode(TaskNode* node) {
    if (g_TaskMemoryFreedHook) g_TaskMemoryFreedHook(ObjectOf(node));
    FreeInSpace(g_TaskHeap, node);
}

// Live tasks of the kind, from `from` once round the list (stopping before `stop`).
std::vector<TaskNode*> CollectKind(TaskNode* from, TaskNode* stop, int32_t kind) {
    std::vector<TaskNode*> found;
    if (from == nullptr) return found;
    TaskNode* n = from;
    do {
        if (n->alive && n->task->kind == kind) found.push_back(n);
        n = n->next;
    } while (n != stop);
    return found;
}

void DeleteAll(const std::vector<TaskNode*>& nodes) {
    // A destructor may delete further tasks: test each one before deleting it. The nodes stay
    // readable because no frame passes here.
    for (TaskNode* n : nodes) {
        if (n->alive) delete n->task;
    }
}

}  // namespace

// --- Task ---

void* Task::operator new(std::size_t size) noexcept {
    if (g_TaskHeap == nullptr || size > static_cast<std::size_t>(INT32_MAX) - kNodeBytes) return nullptr;
    if (g_PendingCount == kMaxPending) return nullptr;
    void* block = AllocateInSpace(g_TaskHeap, kNodeBytes + size);
    if (block == nullptr) return nullptr;
    TaskNode* node = new (block) TaskNode;
    node->allocSize = static_cast<int32_t>(size);
    g_Pending[g_PendingCount++] = node;
    return ObjectOf(node);
}

void Task::operator delete(void* p) noexcept {
    if (p == nullptr) return;
    TaskNode* node = NodeOf(p);
    // A block whose task never got linked is nobody's: free it now. A deleted task's block waits
    // on a deferred-free list.
    if (!node->linked && g_TaskHeap != nullptr) {
        for (int i = 0; i < g_PendingCount; ++i) {
            if (g_Pending[i] == node) {
                DropPending(i);
                break;
            }
        }
        FreeInSpace(g_TaskHeap, node);
    }
}

Task::Task() {
    const char* self = reinterpret_cast<const char*>(this);
    TaskNode* node = nullptr;
    for (int i = g_PendingCount - 1; i >= 0; --i) {
        TaskNode* n = g_Pending[i];
        if (self >= ObjectOf(n) && self < ObjectOf(n) + n->allocSize) {
            node = n;
            DropPending(i);
            break;
        }
    }
    if (node == nullptr || g_TaskHeap == nullptr) return;  // not made by Task::operator new: never linked
    node->handleSlot = TakeSlot(this);                     // may throw: then nothing else has changed
    node->view = g_TaskView;
    node_ = node;
    node->task = this;
    node->alive = 1;
    node->deleted = 0;
    node->linked = 1;
    g_TaskCount += 1;
    g_TaskBytes += AccountedBytes(node->allocSize);
    LinkByPriority(node, priority_);
}

Task::~Task() {
    TaskNode* node = node_;
    if (node == nullptr || !node->alive) return;
    node->alive = 0;
    node->deleted = 1;
    QueueDeferredFree(node);
    g_TaskCount -= 1;
    g_TaskBytes -= AccountedBytes(node->allocSize);
    DropSlot(node->handleSlot);
    node->handleSlot = 0;
    Unlink(node);
}

namespace {

// The walks in progress (innermost last). A walk standing on a task that moves goes on from the
// task's old successor instead of its new one.
struct WalkCursor {
    TaskNode* current;
    TaskNode* resumeAt;
};
constexpr int kMaxWalkDepth = 16;
WalkCursor g_WalkCursors[kMaxWalkDepth];
int g_WalkDepth = 0;
uint32_t g_WalkSerial = 0;

void NoteMove(TaskNode* node) {
    if (node->next == node) return;  // alone: there is nothing else to visit
    for (int i = 0; i < g_WalkDepth && i < kMaxWalkDepth; ++i) {
        WalkCursor& c = g_WalkCursors[i];
        // The first move of the visited task counts: a second one must not replace its old place.
        if ((c.current == node && c.resumeAt == nullptr) || c.resumeAt == node) c.resumeAt = node->next;
    }
}

}  // namespace

void Task::SetPriority(float p) {
    if (priority_ == p) return;
    priority_ = p;
    TaskNode* node = node_;
    if (node == nullptr || !node->alive) return;
    NoteMove(node);
    // The only task keeps its place, but its new key orders the tasks placed after it.
    Unlink(node);
    LinkByPriority(node, p);
}

void Task::KillOthersOfKind(int32_t k) {
    if (!IsAlive() || node_->next == node_) return;  // alone: there is nobody else
    DeleteAll(CollectKind(node_->next, node_, k));
}

TaskHandle Task::Handle() const {
    TaskHandle h;
    if (IsAlive()) {
        h.slot_ = node_->handleSlot;
        h.generation_ = g_HandleSlots[h.slot_].generation;
    }
    return h;
}

Task* Task::NextInList() const {
    if (!IsAlive()) return nullptr;
    return node_->next->task;
}

Task* TaskHandle::Get() const {
    if (slot_ == 0 || slot_ >= g_HandleSlots.size()) return nullptr;
    const HandleSlot& s = g_HandleSlots[slot_];
    return s.generation == generation_ ? s.task : nullptr;
}

// --- system ---

bool InitTaskSystem() {
    ShutdownTaskSystem();
    g_TaskHeap = CreateMemorySpace(kTaskHeapCapacity);
    g_TaskListHead = nullptr;
    g_TaskCount = 0;
    g_TaskBytes = 0;
    g_TaskFrameParity = 0;
    g_DeferredFreeLists[0].clear();
    g_DeferredFreeLists[1].clear();
    return g_TaskHeap != nullptr;
}

void ShutdownTaskSystem() {
    if (g_TaskHeap == nullptr) return;
    while (g_TaskListHead != nullptr) delete g_TaskListHead->task;
    // The whole heap goes back at once, with the blocks still waiting for their deferred free.
    ReleaseMemorySpace(g_TaskHeap);
    g_TaskHeap = nullptr;
    g_DeferredFreeLists[0].clear();
    g_DeferredFreeLists[1].clear();
    g_PendingCount = 0;
    g_LastOfPriority.clear();
}

Task* FirstTask() {
    return g_TaskListHead ? g_TaskListHead->task : nullptr;
}

namespace {
// Visits every live task once in list order with visit(node), inlined in a walk of its own: the
// update and draw walks run over every task every frame.
template <typename Visit>
[[gnu::always_inline]] inline void Walk(const Visit& visit) {
    if (g_TaskHeap == nullptr || g_TaskListHead == nullptr) return;
    struct Depth {
        int slot = g_WalkDepth++;
        ~Depth() { --g_WalkDepth; }
    } depth;
    WalkCursor scratch{};
    WalkCursor& cursor = depth.slot < kMaxWalkDepth ? g_WalkCursors[depth.slot] : scratch;
    const uint32_t serial = ++g_WalkSerial;
    TaskNode* cur = g_TaskListHead;
    for (;;) {
        const bool wasHead = cur == g_TaskListHead;
        cursor = {cur, nullptr};
        if (cur->alive && cur->walkMark != serial) {
            cur->walkMark = serial;
            visit(cur);
        }
        if (g_TaskListHead == nullptr) return;
        // A task that moved during its visit: go on where it was.
        const bool moved = cursor.resumeAt != nullptr;
        // Step on; a deleted task keeps its old links, and a chain of deleted tasks always ends at
        // a live one (each was linked to a live task when it was deleted).
        TaskNode* next = moved ? cursor.resumeAt : cur->next;
        while (!next->alive) {
            // Only the last task of an emptied list links to itself: the list was emptied during
            // the walk, and whatever was created since is not visited this time.
            if (next->next == next) return;
            next = next->next;
        }
        // Reaching the head again ends the walk, except when the head deleted itself: its
        // successor became the head and has not been visited yet.
        if (next == g_TaskListHead && !(wasHead && (!cur->alive || moved))) return;
        cur = next;
    }
}
}  // namespace

void WalkTasks(void (*fn)(Task* task, void* context), void* context) {
    Walk([fn, context](TaskNode* n) { fn(n->task, context); });
}

// The update and draw walks make each task's own view current, then step it; each walk ends in the
// view it began in.
void UpdateAllTasks() {
    TaskViewScope scope(g_TaskView);
    Walk([](TaskNode* n) {
        if (n->view != g_TaskView) SetTaskView(n->view);
        n->task->Update();
    });
}

int32_t g_TaskDrawDepth = 0;

namespace {
struct DrawWalk {
    DrawWalk() { ++g_TaskDrawDepth; }
    ~DrawWalk() { --g_TaskDrawDepth; }
};
}  // namespace

void DrawAllTasks() {
    DrawWalk walk;
    TaskViewScope scope(g_TaskView);
    Walk([](TaskNode* n) {
        if (n->view != g_TaskView) SetTaskView(n->view);
        n->task->Draw();
    });
}

namespace {
// Draws the tasks whose priority is at or above `priority` (above) or below it (!above).
void DrawTasksBy(float priority, bool above) {
    DrawWalk walk;
    TaskViewScope scope(g_TaskView);
    Walk([priority, above](TaskNode* n) {
        if ((n->priority >= priority) != above) return;
        if (n->view != g_TaskView) SetTaskView(n->view);
        n->task->Draw();
    });
}
}  // namespace

void DrawTasksBelow(float priority) {
    DrawTasksBy(priority, false);
}

void DrawTasksFrom(float priority) {
    DrawTasksBy(priority, true);
}

void DrawTasksOfKind(int32_t kind) {
    DrawWalk walk;
    TaskViewScope scope(g_TaskView);
    WalkTasks(
        [](Task* t, void* c) {
            if (t->kind != *static_cast<int32_t*>(c)) return;
            SetTaskView(t->View());
            t->Draw();
        },
        &kind);
}

void KillTasksOfKind(int32_t kind) {
    DeleteAll(CollectKind(g_TaskListHead, g_TaskListHead, kind));
}

Task* FirstTaskOfKind(int32_t kind) {
    TaskNode* head = g_TaskListHead;
    if (head == nullptr) return nullptr;
    TaskNode* n = head;
    do {
        if (n->task->kind == kind) return n->task;
        n = n->next;
    } while (n != head);
    return nullptr;
}

bool FindTaskOfKind(int32_t kind) {
    return FirstTaskOfKind(kind) != nullptr;
}

void QueueDeferredFree(TaskNode* node) {
    g_DeferredFreeLists[(static_cast<uint32_t>(g_TaskFrameParity) + 1u) & 1u].push_back(node);
}

void FreeDeferredTasks() {
    std::vector<TaskNode*>& list = g_DeferredFreeLists[static_cast<uint32_t>(g_TaskFrameParity) & 1u];
    if (g_TaskHeap != nullptr) {
        for (TaskNode* node : list) FreeNode(node);
    }
    list.clear();
    g_TaskFrameParity = static_cast<int32_t>(static_cast<uint32_t>(g_TaskFrameParity) + 1u);
}
