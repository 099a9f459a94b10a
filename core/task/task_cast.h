// A dynamic_cast of tasks for walks over many tasks of a few types: the answer for a type is
// worked out once and then reused for every task of that type, with a compare and an add where a
// dynamic_cast searches the class hierarchy (comparing type names) for each task.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "core/task/task.h"

// The same answers as dynamic_cast<T*>(task) for live tasks. The answer depends only on the task's
// dynamic type and on which of its Task parts the pointer names (an object has one Task part unless
// its class derives from Task twice), so it is kept for the last pair seen. One object per walk (or
// per thread): it holds no lock.
template <typename T>
class TaskCast {
public:
    T* operator()(Task* task) {
        if (task == nullptr) return nullptr;
        const std::type_info* type = &typeid(*task);
        const char* self = reinterpret_cast<const char*>(task);
        const std::ptrdiff_t part = self - static_cast<const char*>(dynamic_cast<const void*>(task));
        if (type != type_ || part != part_) {
            T* cast = dynamic_cast<T*>(task);
            type_ = type;
            part_ = part;
            found_ = cast != nullptr;
            offset_ = cast ? reinterpret_cast<const char*>(cast) - self : 0;
            return cast;
        }
        if (!found_) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(task) + offset_);
    }

private:
    const std::type_info* type_ = nullptr;
    std::ptrdiff_t part_ = 0;
    std::ptrdiff_t offset_ = 0;
    bool found_ = false;
};
