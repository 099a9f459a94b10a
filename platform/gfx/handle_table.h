// A generic table of objects addressed by tagged int32 handles (kind bits 28-30, generation
// bits 16-27, slot bits 0-15). Deleted slots are reused with a new generation, so a stale
// handle never reaches a later object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::gfx {

template <typename T>
class HandleTable {
public:
    explicit HandleTable(int kind) : kind_(kind & 7) {}

    // -1 when the table is full.
    int Add(std::unique_ptr<T> obj) {
        int slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return -1;
            slot = int(slots_.size());
            slots_.push_back(Slot{});
        }
        Slot& s = slots_[size_t(slot)];
        s.gen = uint16_t(s.gen % kMaxGen + 1);  // 1..4095
        s.obj = std::move(obj);
        return (kind_ << 28) | (int(s.gen) << 16) | slot;
    }
    T* Get(int handle) const {
        if (handle <= 0 || ((handle >> 28) & 7) != kind_) return nullptr;
        size_t slot = size_t(handle & 0xFFFF);
        uint16_t gen = uint16_t((handle >> 16) & 0xFFF);
        if (slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[slot];
        if (s.gen != gen || !s.obj) return nullptr;
        return s.obj.get();
    }
    bool Remove(int handle) {
        if (!Get(handle)) return false;
        size_t slot = size_t(handle & 0xFFFF);
        slots_[slot].obj.reset();
        free_.push_back(int(slot));
        return true;
    }
    void Clear() {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].obj) {
                slots_[i].obj.reset();
                free_.push_back(int(i));
            }
        }
    }
    // Calls f(handle, obj) for every live object.
    template <typename F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].obj) f((kind_ << 28) | (int(slots_[i].gen) << 16) | int(i), *slots_[i].obj);
    }

private:
    static constexpr size_t kMaxSlots = 0x10000;
    static constexpr int kMaxGen = 0xFFF;
    struct Slot {
        uint16_t gen = 0;
        std::unique_ptr<T> obj;
    };
    int kind_;
    std::vector<Slot> slots_;
    std::vector<int> free_;
};

}  // namespace plat::gfx
