// The numbered objects of scripts: 100 slots of sprites loaded by file name (owned) and 100
// slots of screen layers (tasks, not owned). Creating takes the first free slot and answers its
// number, or -1 when all are taken; the number is the script's handle.
//
// A layer slot holds a checked task handle: once its layer has been deleted (by the script API,
// by deleting the tasks of its kind, or by itself when its script ended) the slot answers null
// and counts as free again.
//
// The application object holds one of each (CMain::media, media/media_objects.h); the script API
// reaches the numbered objects through them.
#pragma once

#include <cstdint>
#include <string>

#include "core/task/task.h"

class CLayer;
class CSprite;

class CSpriteHandler {
public:
    static constexpr int kSlots = 100;

    CSpriteHandler() = default;
    virtual ~CSpriteHandler();
    CSpriteHandler(const CSpriteHandler&) = delete;
    CSpriteHandler& operator=(const CSpriteHandler&) = delete;

    // Loads a sprite (loop on, right-half alpha off) into the first free slot; the slot is kept
    // whether or not the load succeeded. With every slot taken, -1: the first such call since the
    // slots were last all released is told, naming the file (a script that never releases its
    // sprites would otherwise lose every later one silently).
    int Register(bool bake, bool twoBuffer, const char* name);
    // Deletes every sprite and empties every name. Layers that showed one of them show nothing.
    void ReleaseAll();
    // The same for one slot; a number out of range does nothing.
    void Release(int slot);
    // Counts the sprites a slot has released: a holder of a slot's sprite that kept the count
    // from when it took the sprite knows whether it still lives.
    uint32_t Generation(int slot) const;
    // The slot's sprite, or null for a free slot or a number out of range.
    CSprite* Get(int slot) const;
    const std::string& Name(int slot) const;

private:
    struct Slot {
        CSprite* sprite = nullptr;
        std::string name;
        uint32_t generation = 0;
    };
    Slot slots_[kSlots];
    bool fullTold_ = false;
};

// The sprite of a sprite handler's slot, held with the slot's release count: once the slot has
// released it, Get answers null instead of a freed sprite. An empty slot gives an empty reference.
class CSlotSprite {
public:
    CSlotSprite() = default;
    CSlotSprite(const CSpriteHandler& handler, int slot);
    // The sprite while its slot still holds it; null otherwise.
    CSprite* Get() const;
    int Slot() const { return slot_; }

private:
    const CSpriteHandler* handler_ = nullptr;
    CSprite* sprite_ = nullptr;
    int slot_ = -1;
    uint32_t generation_ = 0;
};

class CLayerHandler {
public:
    static constexpr int kSlots = 100;

    CLayerHandler() = default;
    virtual ~CLayerHandler() = default;
    CLayerHandler(const CLayerHandler&) = delete;
    CLayerHandler& operator=(const CLayerHandler&) = delete;

    // A layer showing the file (its sprite owned by the layer), in the first free slot.
    int CreateLayer(const char* name);
    // A layer showing a sprite owned elsewhere, in the first free slot (with an empty name).
    int CreateLayerFromSprite(CSprite* sprite);
    // Deletes the slot's layer and empties its name; a number out of range does nothing.
    void Release(int slot);
    // Forgets every slot; the layers stay (the task list deletes them).
    void Clear();
    // The slot's layer while it lives; null for a free slot, a deleted layer or a number out of
    // range. Every script access goes through here.
    CLayer* Get(int slot) const;
    const std::string& Name(int slot) const;

private:
    int FreeSlot() const;
    int Store(CLayer* layer, const char* name);

    struct Slot {
        TaskHandle layer;
        std::string name;
    };
    Slot slots_[kSlots];
};

// Drops every layer's pointer to the sprite (a sprite owned elsewhere that is being deleted).
void ForgetSpriteInLayers(const CSprite* sprite);
