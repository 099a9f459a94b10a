// TaskCast gives dynamic_cast's answers while it reuses each type's answer: bases at an offset,
// bases on either side of Task, types without the base, and objects deriving from Task twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/task/task.h"
#include "core/task/task_cast.h"

namespace {

struct Mark {
    virtual ~Mark() = default;
    int mark = 7;
};

class Plain : public Task {
public:
    void Update() override {}
    void Draw() override {}
};
// The wanted base after Task: the cast moves the pointer forward.
class Marked : public Plain, public Mark {
public:
    double pad = 0;
};
class MoreMarked : public Marked {};
// The wanted base before Task: the cast moves the pointer back.
class MarkFirst : public Mark, public Plain {};
// A type with the base twice is ambiguous: dynamic_cast gives null.
class OtherMarked : public Plain, public Mark {};
class Twice : public Marked, public OtherMarked {};
// Two Task parts, one Mark: the same object cast from either part finds the one Mark.
class LeftTask : public Plain {};
class RightTask : public Plain {};
class TwoTasks : public LeftTask, public RightTask, public Mark {};

TEST(TaskCast, GivesDynamicCastsAnswerForEveryTypeInAnyOrder) {
    // Made on the stack: never linked into a task list.
    Plain plain;
    Marked marked;
    MoreMarked more;
    MarkFirst first;
    Twice twice;
    TwoTasks two;
    struct Case {
        std::string name;
        Task* task;
    };
    const std::vector<Case> cases = {
        {"plain", &plain},
        {"marked", &marked},
        {"more marked", &more},
        {"mark first", &first},
        {"twice, first task", static_cast<Plain*>(static_cast<Marked*>(&twice))},
        {"twice, second task", static_cast<Plain*>(static_cast<OtherMarked*>(&twice))},
        {"two tasks, left", static_cast<LeftTask*>(&two)},
        {"two tasks, right", static_cast<RightTask*>(&two)},
        {"null", nullptr},
    };
    // Runs of one type, changes of type, and the same type again after others.
    const std::vector<int> order = {0, 1, 1, 1, 2, 1, 3, 3, 0, 3, 4, 5, 4, 6, 7, 6, 7, 8, 1, 8, 2, 2};
    TaskCast<Mark> cast;
    for (int i : order) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Mark* expected = dynamic_cast<Mark*>(c.task);
        EXPECT_EQ(cast(c.task), expected);
    }
    // The answers found are the real bases.
    TaskCast<Mark> again;
    EXPECT_EQ(again(&first), static_cast<Mark*>(&first));
    EXPECT_EQ(again(&marked), static_cast<Mark*>(&marked));
    EXPECT_EQ(again(static_cast<LeftTask*>(&two)), static_cast<Mark*>(&two));
    EXPECT_EQ(again(static_cast<RightTask*>(&two)), static_cast<Mark*>(&two));
    EXPECT_EQ(again(&plain), nullptr);
}

}  // namespace
