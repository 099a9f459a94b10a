// Looking up the live tasks of one class, for tests that check what a frame made or removed.
#pragma once

#include <vector>

#include "core/task/task.h"

namespace vgtest {

// Every live task of class T (or derived from it), in the task list's order.
template <typename T>
std::vector<T*> AllTasks() {
    std::vector<T*> found;
    ForEachTask([&found](Task* t) {
        if (auto* x = dynamic_cast<T*>(t)) found.push_back(x);
    });
    return found;
}

// How many live tasks are of class T.
template <typename T>
int CountTasks() {
    int n = 0;
    ForEachTask([&n](Task* t) { n += dynamic_cast<T*>(t) != nullptr; });
    return n;
}

// Deletes every live task of class T.
template <typename T>
void DeleteTasks() {
    ForEachTask([](Task* t) {
        if (dynamic_cast<T*>(t)) delete t;
    });
}

// The first live task of class T, or null.
template <typename T>
T* FirstTask() {
    T* found = nullptr;
    ForEachTask([&found](Task* t) {
        if (!found) found = dynamic_cast<T*>(t);
    });
    return found;
}

}  // namespace vgtest
