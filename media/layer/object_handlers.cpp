/*
 * Two numbered slot tables for scripts. Sprite slots own their sprites: before deleting one,
 * Release clears the pointer of every layer borrowing it, then bumps the slot's generation so
 * CSlotSprite holders get null. Layer slots keep task handles, which read null once the layer is
 * deleted anywhere. FreeSlot treats a slot whose handle reads null as free.
 */
#include "media/layer/object_handlers.h"

#include "core/base/folders.h"
#include "core/base/messages.h"
#include "media/layer/layer.h"
#include "media/sprite.h"

namespace {
// A shared empty string lets Name return a reference for free or out-of-range slots.
const std::string kNoName;
}  // namespace

void ForgetSpriteInLayers(const CSprite* sprite) {
    if (!sprite) return;
    ForEachTaskOfKind(CLayer::kKind, [&](Task* t) {
        auto* layer = dynamic_cast<CLayer*>(t);
        // Only borrowed sprites are cleared: a layer that owns its sprite made that sprite itself,
        // so it never equals a handler's sprite.
        if (layer && layer->sprite == sprite && !layer->ownsSprite) layer->sprite = nullptr;
    });
}

CSpriteHandler::~CSpriteHandler() {
    ReleaseAll();
}

int CSpriteHandler::Register(bool bake, bool twoBuffer, const char* name) {
    for (int i = 0; i < kSlots; ++i) {
        // The first slot without a sprite is used, so a released low number is reused before
        // higher ones.
        if (slots_[i].sprite) continue;
        slots_[i].sprite = new CSprite();
        slots_[i].sprite->Load(bake, twoBuffer, true, false, name ? name : "");
        slots_[i].name = name ? name : "";
        return i;
    }
    // Only ReleaseAll resets fullTold_; releasing single slots does not, so the error is shown
    // once until then.
    if (!fullTold_) {
        fullTold_ = true;
        ShowFatalError("\"%s\" was not loaded: all %d sprite slots are in use (Sprite_Release frees one)",
                       ShownPath(g_DataFolder + (name ? name : "")).c_str(), kSlots);
    }
    return -1;
}

CSlotSprite::CSlotSprite(const CSpriteHandler& handler, int slot)
    : handler_(&handler), sprite_(handler.Get(slot)), slot_(slot), generation_(handler.Generation(slot)) {}

CSprite* CSlotSprite::Get() const {
    // The generation changes on every release, so when a slot is freed and refilled the stale
    // reference is refused, even if the new sprite sits at the same address.
    if (!sprite_ || handler_->Generation(slot_) != generation_) return nullptr;
    return sprite_;
}

void CSpriteHandler::ReleaseAll() {
    for (int i = 0; i < kSlots; ++i) Release(i);
    fullTold_ = false;
}

void CSpriteHandler::Release(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    Slot& s = slots_[slot];
    if (s.sprite) {
        // Layers are cleared before the delete, so none of them keeps a pointer to the freed
        // sprite for its next Draw.
        ForgetSpriteInLayers(s.sprite);
        delete s.sprite;
        s.sprite = nullptr;
        // Only a slot that actually held a sprite counts a release; releasing an empty slot leaves
        // the count unchanged.
        ++s.generation;
    }
    s.name.clear();
}

uint32_t CSpriteHandler::Generation(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].generation : 0;
}

CSprite* CSpriteHandler::Get(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].sprite : nullptr;
}

const std::string& CSpriteHandler::Name(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].name : kNoName;
}

int CLayerHandler::FreeSlot() const {
    for (int i = 0; i < kSlots; ++i)
        if (!slots_[i].layer) return i;
    return -1;
}

int CLayerHandler::Store(CLayer* layer, const char* name) {
    int slot = FreeSlot();
    // Store takes the layer over: one it cannot place is deleted rather than returned to the
    // caller.
    if (slot < 0 || !layer) {
        delete layer;
        return -1;
    }
    slots_[slot].layer = layer->Handle();
    // name must not be null here; CreateLayer passes "" when given a null name.
    slots_[slot].name = name;
    return slot;
}

int CLayerHandler::CreateLayer(const char* name) {
    // Checking for a free slot first avoids constructing a layer, and loading its file, only to
    // delete it again.
    if (FreeSlot() < 0) return -1;
    return Store(new CLayer(0, name), name ? name : "");
}

int CLayerHandler::CreateLayerFromSprite(CSprite* sprite) {
    if (FreeSlot() < 0) return -1;
    return Store(new CLayer(sprite), "");
}

void CLayerHandler::Release(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    // As<CLayer> gives null for a layer already deleted, and deleting null does nothing.
    delete slots_[slot].layer.As<CLayer>();
    slots_[slot].layer = TaskHandle();
    slots_[slot].name.clear();
}

void CLayerHandler::Clear() {
    for (Slot& s : slots_) {
        s.layer = TaskHandle();
        s.name.clear();
    }
}

CLayer* CLayerHandler::Get(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].layer.As<CLayer>() : nullptr;
}

const std::string& CLayerHandler::Name(int slot) const {
    // A slot whose layer was deleted elsewhere still holds its old name, so the handle is checked
    // before the name is returned.
    return slot >= 0 && slot < kSlots && slots_[slot].layer ? slots_[slot].name : kNoName;
}
