// The layer's record of the game record: one field table walked by the writer and the reader.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "adv/screens/layers/adv_layer.h"
#include "core/base/messages.h"
#include "core/save/game_data.h"
#include "core/util/paths.h"
#include "media/sprite.h"

namespace {

using namespace advlayerrecord;

// Writes the low byte first whatever the host order: 0x01020304 becomes 04 03 02 01 at at[0..3].
void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return v;
}
// The float travels as its raw bit pattern through memcpy, so infinities and NaN reach the record
// unchanged; this is why ReadRecord must check the priority for a finite number.
void PutF32(uint8_t* at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(at, v);
}
float GetF32(const uint8_t* at) {
    const uint32_t v = GetU32(at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
// At most 255 bytes and a terminator; the rest of the field is zeroed.
void PutName(uint8_t* at, const std::string& s) {
    // A 300-byte name keeps its first 255 bytes, and byte 255 stays zero from the memset.
    const size_t n = std::min(s.size(), kNameField - 1);
    std::memset(at, 0, kNameField);
    std::memcpy(at, s.data(), n);
}
// Fails when the whole 256-byte field holds no zero byte; otherwise the name ends at the first
// zero and any bytes after it are ignored.
bool GetName(const uint8_t* at, std::string& out) {
    const void* end = std::memchr(at, 0, kNameField);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(at), static_cast<const uint8_t*>(end) - at);
    return true;
}

enum class F { I32, F32, U8 };
// The scalar fields, in record order: offset, type and the layer's member.
struct Field {
    // Only the member pointer that matches type is set; the loops below test type before
    // dereferencing, so the other two stay null.
    size_t at;
    F type;
    int32_t CAdvLayer::*i = nullptr;
    float CAdvLayer::*f = nullptr;
    uint8_t CAdvLayer::*b = nullptr;
};
// Every scalar except the used flag, the three names, the priority and the fade target, which
// WriteRecord and ReadRecord handle by hand; both loops walk this one table, so an entry added
// here is both saved and read back.
const Field kFields[] = {
    {kBlend, F::I32, &CAdvLayer::blendKind},
    {kAnchor, F::I32, &CAdvLayer::anchor},
    {kMotion, F::I32, &CAdvLayer::motion},
    {kBaseX, F::F32, nullptr, &CAdvLayer::baseX},
    {kBaseY, F::F32, nullptr, &CAdvLayer::baseY},
    {kDepth, F::F32, nullptr, &CAdvLayer::depth},
    {kStandX, F::F32, nullptr, &CAdvLayer::standX},
    {kStandY, F::F32, nullptr, &CAdvLayer::standY},
    {kStandZ, F::F32, nullptr, &CAdvLayer::standZ},
    {kAngle, F::F32, nullptr, &CAdvLayer::angle},
    {kScaleX, F::F32, nullptr, &CAdvLayer::scaleX},
    {kScaleY, F::F32, nullptr, &CAdvLayer::scaleY},
    {kRed, F::F32, nullptr, &CAdvLayer::red},
    {kGreen, F::F32, nullptr, &CAdvLayer::green},
    {kBlue, F::F32, nullptr, &CAdvLayer::blue},
    {kLoop, F::U8, nullptr, nullptr, &CAdvLayer::loop},
    {kReserved, F::U8, nullptr, nullptr, &CAdvLayer::reserved},
    {kAlphaFlag, F::U8, nullptr, nullptr, &CAdvLayer::alphaFlag},
    {kPlaySpeed, F::F32, nullptr, &CAdvLayer::playSpeed},
};

}  // namespace

void CAdvLayer::WriteRecord(uint8_t* rec) const {
    rec[kUsed] = 1;
    PutName(rec + kName, fileName);
    PutName(rec + kSkin, skinName);
    PutName(rec + kAnimation, animationName);
    PutF32(rec + kPriority, GetPriority());
    PutF32(rec + kFadeTo, fadeTo);
    for (const Field& f : kFields) {
        // Signed values go through a two's-complement cast and come back through the reverse cast
        // in ReadRecord: -1 is stored as FF FF FF FF and reads back as -1.
        if (f.type == F::I32) PutU32(rec + f.at, static_cast<uint32_t>(this->*f.i));
        if (f.type == F::F32) PutF32(rec + f.at, this->*f.f);
        if (f.type == F::U8) rec[f.at] = this->*f.b;
    }
}

bool ReadAdvLayerRecordName(const uint8_t* rec, std::string& name) {
    // The checks short-circuit in order, so a null record or a used flag other than 1 fails before
    // the name is read.
    return rec && rec[kUsed] == 1 && GetName(rec + kName, name) && StaysInsideFolder(name);
}

bool CAdvLayer::ReadRecord(const uint8_t* rec) {
    std::string name, skin, animation;
    // The priority orders the task list: one that is no finite number cannot come from a save.
    if (!ReadAdvLayerRecordName(rec, name) || !GetName(rec + kSkin, skin) ||
        !GetName(rec + kAnimation, animation) || !std::isfinite(GetF32(rec + kPriority)))
        return false;
    for (const Field& f : kFields) {
        if (f.type == F::I32) this->*f.i = static_cast<int32_t>(GetU32(rec + f.at));
        if (f.type == F::F32) this->*f.f = GetF32(rec + f.at);
        if (f.type == F::U8) this->*f.b = rec[f.at];
    }
    frame = 0;
    // The alpha comes back from the last fade's target: an alpha set by command is not kept.
    alpha = GetF32(rec + kFadeTo);
    SetPriority(GetF32(rec + kPriority));
    // An empty saved name skips the call, leaving whatever skin or animation the layer already
    // had; a restored animation always loops, whatever its loop was when saved.
    if (!skin.empty()) SetSkin(skin);
    if (!animation.empty()) SetAnimation(animation, true);
    SetPlaySpeed(playSpeed);
    return true;
}

void CAdvLayer::SaveToRecord(CGameData& record, int slot) {
    // A slot with no record (null) writes nothing.
    if (uint8_t* rec = record.GetLayerRecord(slot)) WriteRecord(rec);
}

void CAdvLayer::RestoreFromRecord(const CGameData& record, int slot) {
    // GetLayerRecord is only reachable without const; the record is read and never changed here.
    const uint8_t* rec = const_cast<CGameData&>(record).GetLayerRecord(slot);
    // A missing record is skipped without a message; only a record that fails ReadRecord stops
    // with a fatal error naming the slot.
    if (rec && !ReadRecord(rec)) ShowFatalError("レイヤー %d の記録が壊れています", slot);
}
