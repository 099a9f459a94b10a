// Numbered slots of sound objects that the script side addresses by number: each slot owns an
// object (or none) and remembers the name it was loaded from.
#pragma once

#include <array>
#include <memory>
#include <string>

template <class T>
class CSlotHandler {
public:
    static constexpr int kSlots = 100;

    virtual ~CSlotHandler() { ReleaseAll(); }

    // Loads the file into a new object in the first slot without one and returns the slot; the
    // slot is taken even when the file did not load. -1 when every slot is taken.
    int Load(const std::string& name) {
        for (int i = 0; i < kSlots; ++i) {
            Slot& slot = slots[i];
            if (slot.object) continue;
            slot.object = std::make_unique<T>();
            slot.object->Load(name);
            slot.name = name;
            return i;
        }
        return -1;
    }
    // The object of a slot, or null.
    T* Get(int slot) const { return slot >= 0 && slot < kSlots ? slots[slot].object.get() : nullptr; }
    // Deletes every object and empties every name.
    void ReleaseAll() {
        for (Slot& slot : slots) {
            slot.object.reset();
            slot.name.clear();
        }
    }

    struct Slot {
        std::unique_ptr<T> object;
        std::string name;
    };
    std::array<Slot, kSlots> slots;
};
