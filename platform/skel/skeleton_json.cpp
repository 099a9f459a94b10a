// The skeleton JSON reader. Every access checks the value's type and range; a failure throws
// the reader's own error, which ParseSkeletonJson turns into an error text.
#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/skel/skeleton_data.h"
#include "platform/text/encoding.h"

namespace plat::skel {

namespace {

using nlohmann::json;

// Carries the message from Fail out of any depth of the reader, up to ParseSkeletonJson.
struct ReadError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& msg) {
    throw ReadError{msg};
}

// Deepest nesting of objects and arrays, outside strings; stops counting past the limit.
bool NestingWithin(const uint8_t* p, size_t n, int limit) {
    // Counted over raw bytes before parsing, so the recursive JSON parser is never handed input
    // nested deeper than the limit.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = p[i];
        if (inString) {
            // A backslash skips the next byte, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Returns at the first bracket past the limit. Example: [{"a":"[["}] reaches depth 2,
            // since the brackets inside the string are not counted.
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// One Reader per parse. Read sets d_ before any other member runs. links_ collects linked meshes
// while skins are read and is resolved only after all skins exist, since a parent may sit in a
// later skin.
class Reader {
public:
    Reader(const Atlas& atlas, float scale) : atlas_(atlas), scale_(scale) {}
    std::unique_ptr<SkeletonData> Read(const json& root);

private:
    const Atlas& atlas_;
    float scale_;
    SkeletonData* d_ = nullptr;

    // A linked mesh waiting for its parent: the parent's key in the same slot, and the skin to
    // look in (empty: the default skin).
    struct PendingLink {
        Attachment* mesh;
        int slot;
        SjisString parentKey, skin;
        bool inheritDeform = true;
    };
    std::vector<PendingLink> links_;

    // Each skipped feature is recorded once, however often it appears.
    void Skip(const char* what) {
        if (std::find(d_->skipped.begin(), d_->skipped.end(), what) == d_->skipped.end())
            d_->skipped.push_back(what);
    }

    // An explicit null counts as absent, so callers fall back to their defaults. A non-object
    // yields null too.
    static const json* Member(const json& o, const char* key) {
        if (!o.is_object()) return nullptr;
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return nullptr;
        return &*it;
    }
    // Numbers must be finite and within ±1e9 before narrowing to float.
    static float Num(const json& v, const char* what) {
        if (!v.is_number()) Fail(std::string(what) + " is not a number");
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(std::string(what) + " is out of range");
        return float(d);
    }
    // Absent or null gives def; a present non-number still fails.
    static float Num(const json& o, const char* key, float def) {
        const json* v = Member(o, key);
        return v ? Num(*v, key) : def;
    }
    static bool Bool(const json& o, const char* key, bool def) {
        const json* v = Member(o, key);
        if (!v) return def;
        if (!v->is_boolean()) Fail(std::string(key) + " is not true or false");
        return v->get<bool>();
    }
    // The length limit is checked on the UTF-8 bytes before conversion.
    static SjisString Name(const json& v, const char* what) {
        if (!v.is_string()) Fail(std::string(what) + " is not a text");
        const std::string& s = v.get_ref<const std::string&>();
        if (s.size() > kMaxNameBytes) Fail(std::string(what) + " is too long");
        return Utf8ToSjis(s);
    }
    // When the key is absent, out is left untouched, which is how callers keep a preset default
    // such as the "region" type.
    static bool Str(const json& o, const char* key, SjisString* out) {
        const json* v = Member(o, key);
        if (!v) return false;
        *out = Name(*v, key);
        return true;
    }
    static const json& Arr(const json& v, const char* what) {
        if (!v.is_array()) Fail(std::string(what) + " is not a list");
        return v;
    }
    static const json& Obj(const json& v, const char* what) {
        if (!v.is_object()) Fail(std::string(what) + " is not an object");
        return v;
    }
    // Example with count 3: 2 passes, while 2.5, -1 and 3 fail.
    static int Index(const json& v, int count, const char* what) {
        float f = Num(v, what);
        if (f != std::floor(f) || f < 0 || f >= float(count)) Fail(std::string(what) + " is out of range");
        return int(f);
    }
    // Example: "ff000080" gives r 1, g 0, b 0, a 128/255; a six-digit colour keeps alpha 1.
    static Color ParseColor(const json& v) {
        SjisString s = Name(v, "color");
        if (s.size() != 8 && s.size() != 6) Fail("color \"" + s + "\" is not RRGGBBAA");
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < s.size() / 2; ++i) {
            int x = 0;
            for (int k = 0; k < 2; ++k) {
                char ch = s[i * 2 + size_t(k)];
                int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                            : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                            : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                     : -1;
                if (digit < 0) Fail("color \"" + s + "\" is not hexadecimal");
                x = x * 16 + digit;
            }
            c[i] = float(x) / 255.0f;
        }
        return Color{c[0], c[1], c[2], c[3]};
    }
    // Looks up only bones already read, so a parent must come before its child in the file.
    int BoneIndex(const json& v, const char* what) {
        SjisString n = Name(v, what);
        int i = d_->FindBone(n);
        if (i < 0) Fail("unknown bone \"" + n + "\"");
        return i;
    }
    int SlotIndex(const SjisString& n) {
        int i = d_->FindSlot(n);
        if (i < 0) Fail("unknown slot \"" + n + "\"");
        return i;
    }

    void ReadBones(const json& bones);
    void ReadSlots(const json& slots);
    void ReadSkin(const SjisString& name, const json& slots);
    Attachment* ReadAttachment(const json& a, const SjisString& key, int slot);
    void ReadVertices(const json& a, Attachment& at, int vertexCount);
    void ResolveRegion(Attachment& at, const char* kind);
    void ResolveLinks();
    void ReadAnimation(const SjisString& name, const json& a);
    void ReadKeys(const json& keys, Timeline& t, int stride, const char* what,
                  const std::function<void(const json& key, float* out)>& values);
    static void ReadCurve(const json& key, Timeline& t);
};

void Reader::ReadBones(const json& bones) {
    Arr(bones, "bones");
    if (bones.size() > kMaxBones) Fail("too many bones");
    for (const json& b : bones) {
        Obj(b, "bone");
        BoneData bd;
        // The index is the position the bone is about to take in d_->bones.
        bd.index = int(d_->bones.size());
        const json* n = Member(b, "name");
        if (!n) Fail("a bone has no name");
        bd.name = Name(*n, "bone name");
        if (const json* p = Member(b, "parent")) bd.parent = BoneIndex(*p, "bone parent");
        // Scale applies to lengths and positions only, not to rotation, scale or shear.
        bd.length = Num(b, "length", 0) * scale_;
        bd.x = Num(b, "x", 0) * scale_;
        bd.y = Num(b, "y", 0) * scale_;
        bd.rotation = Num(b, "rotation", 0);
        bd.scaleX = Num(b, "scaleX", 1);
        bd.scaleY = Num(b, "scaleY", 1);
        bd.shearX = Num(b, "shearX", 0);
        bd.shearY = Num(b, "shearY", 0);
        SjisString mode;
        if (Str(b, "transform", &mode)) {
            static const std::pair<const char*, TransformMode> kModes[] = {
                {"normal", TransformMode::Normal},
                {"onlyTranslation", TransformMode::OnlyTranslation},
                {"noRotationOrReflection", TransformMode::NoRotationOrReflection},
                {"noScale", TransformMode::NoScale},
                {"noScaleOrReflection", TransformMode::NoScaleOrReflection}};
            auto it = std::find_if(std::begin(kModes), std::end(kModes),
                                   [&](const auto& m) { return mode == m.first; });
            if (it == std::end(kModes)) Fail("unknown bone transform \"" + mode + "\"");
            bd.mode = it->second;
        } else {
            // Older inherit flags are mapped: both true gives Normal, scale only gives
            // NoRotationOrReflection, rotation only gives NoScale, and neither gives
            // OnlyTranslation.
            bool rot = Bool(b, "inheritRotation", true), sc = Bool(b, "inheritScale", true);
            bd.mode = rot && sc ? TransformMode::Normal
                      : sc      ? TransformMode::NoRotationOrReflection
                      : rot     ? TransformMode::NoScale
                                : TransformMode::OnlyTranslation;
        }
        // Only the first bone may be parentless, so bone 0 is the single root.
        if (bd.parent < 0 && !d_->bones.empty()) Fail("bone \"" + bd.name + "\" has no parent");
        d_->bones.push_back(std::move(bd));
    }
    if (d_->bones.empty()) Fail("the skeleton has no bone");
}

void Reader::ReadSlots(const json& slots) {
    Arr(slots, "slots");
    if (slots.size() > kMaxSlots) Fail("too many slots");
    for (const json& s : slots) {
        Obj(s, "slot");
        SlotData sd;
        sd.index = int(d_->slots.size());
        const json* n = Member(s, "name");
        if (!n) Fail("a slot has no name");
        sd.name = Name(*n, "slot name");
        const json* b = Member(s, "bone");
        if (!b) Fail("slot \"" + sd.name + "\" has no bone");
        sd.bone = BoneIndex(*b, "slot bone");
        if (const json* c = Member(s, "color")) sd.color = ParseColor(*c);
        // hasAttachment is false when the key is absent, letting an empty key still count as a
        // setup attachment.
        sd.hasAttachment = Str(s, "attachment", &sd.attachment);
        SjisString blend;
        if (Str(s, "blend", &blend)) {
            if (blend == "normal")
                sd.blend = BlendKind::Normal;
            else if (blend == "additive")
                sd.blend = BlendKind::Additive;
            else if (blend == "multiply")
                sd.blend = BlendKind::Multiply;
            else if (blend == "screen")
                sd.blend = BlendKind::Screen;
            else
                Fail("unknown blend \"" + blend + "\"");
        }
        d_->slots.push_back(std::move(sd));
    }
}

void Reader::ResolveRegion(Attachment& at, const char* kind) {
    // Regions are found by path, so the atlas must be loaded first and must outlive the data.
    at.region = atlas_.FindRegion(at.path);
    if (!at.region)
        Fail("region \"" + at.path + "\" of " + kind + " attachment \"" + at.name + "\" is not in the atlas");
}

// Vertices of a mesh or bounding box: unweighted x, y pairs when there are 2 x vertexCount of
// them, else per vertex a bone count followed by (bone, x, y, weight) groups.
void Reader::ReadVertices(const json& a, Attachment& at, int vertexCount) {
    const json* vp = Member(a, "vertices");
    if (!vp) Fail("attachment \"" + at.name + "\" has no vertices");
    const json& v = Arr(*vp, "vertices");
    at.worldVerticesLength = vertexCount * 2;
    // Exactly two numbers per vertex is read as unweighted; any other length must parse as
    // weighted groups.
    if (v.size() == size_t(vertexCount) * 2) {
        at.vertices.reserve(v.size());
        for (const json& x : v) at.vertices.push_back(Num(x, "vertex") * scale_);
        return;
    }
    size_t i = 0;
    int boneCount = int(d_->bones.size());
    for (int k = 0; k < vertexCount; ++k) {
        if (i >= v.size()) Fail("weighted vertices of \"" + at.name + "\" end early");
        float cf = Num(v[i++], "bone count");
        // The bone count must be whole, at least 1 and at most the bone total, and its four-number
        // groups must fit in what remains.
        if (cf != std::floor(cf) || cf < 1 || cf > float(boneCount) || i + size_t(cf) * 4 > v.size())
            Fail("weighted vertices of \"" + at.name + "\" are damaged");
        int count = int(cf);
        at.bones.push_back(count);
        for (int j = 0; j < count; ++j) {
            at.bones.push_back(Index(v[i], boneCount, "vertex bone"));
            at.vertices.push_back(Num(v[i + 1], "vertex") * scale_);
            at.vertices.push_back(Num(v[i + 2], "vertex") * scale_);
            // Weights are not scaled, only positions.
            at.vertices.push_back(Num(v[i + 3], "weight"));
            i += 4;
        }
    }
    // Trailing numbers after the last vertex are rejected as well.
    if (i != v.size()) Fail("weighted vertices of \"" + at.name + "\" do not match the vertex count");
}

// Maps region-relative 0..1 coordinates into page coordinates. Example with u 0.1, u2 0.3, v 0.5,
// v2 0.7: unrotated (0.5, 0.5) gives (0.2, 0.6), and rotated (0, 0) gives (0.1, 0.7).
void MeshUVs(Attachment& at) {
    const AtlasRegion& r = *at.region;
    at.uvs.resize(at.regionUVs.size());
    float du = r.u2 - r.u, dv = r.v2 - r.v;
    for (size_t i = 0; i + 1 < at.regionUVs.size(); i += 2) {
        float rx = at.regionUVs[i], ry = at.regionUVs[i + 1];
        if (r.rotate) {  // the picture lies turned 90 degrees counter-clockwise in the page
            at.uvs[i] = r.u + ry * du;
            at.uvs[i + 1] = r.v + (1 - rx) * dv;
        } else {
            at.uvs[i] = r.u + rx * du;
            at.uvs[i + 1] = r.v + ry * dv;
        }
    }
}

void RegionGeometry(Attachment& at) {
    const AtlasRegion& r = *at.region;
    // A zero original size falls back to 1, so there is no division by zero.
    float ow = r.originalWidth > 0 ? float(r.originalWidth) : 1,
          oh = r.originalHeight > 0 ? float(r.originalHeight) : 1;
    // rsx and rsy convert one pixel of the region's original size into attachment units, including
    // the attachment scale.
    float rsx = at.width / ow * at.scaleX, rsy = at.height / oh * at.scaleY;
    float lx = -at.width / 2 * at.scaleX + r.offsetX * rsx, ly = -at.height / 2 * at.scaleY + r.offsetY * rsy;
    float lx2 = lx + float(r.width) * rsx, ly2 = ly + float(r.height) * rsy;
    double rad = double(at.rotation) * 3.14159265358979323846 / 180.0;
    float cs = float(std::cos(rad)), sn = float(std::sin(rad));
    // Bottom-left, top-left, top-right, bottom-right, each then rotated by the attachment rotation
    // and moved by (x, y). Example: 32 x 32 at scale 1 with no offset or rotation gives (-16,-16),
    // (-16,16), (16,16), (16,-16).
    const float corners[8] = {lx, ly, lx, ly2, lx2, ly2, lx2, ly};
    for (int i = 0; i < 8; i += 2) {
        float x = corners[i], y = corners[i + 1];
        at.offset[i] = x * cs - y * sn + at.x;
        at.offset[i + 1] = x * sn + y * cs + at.y;
    }
    float* uv = at.regionUVs4;
    // The bottom-left corner takes v2 because page v grows downward. A rotated region shifts the
    // corner-to-UV assignment one corner along.
    if (r.rotate) {
        const float q[8] = {r.u2, r.v2, r.u, r.v2, r.u, r.v, r.u2, r.v};
        std::copy(q, q + 8, uv);
    } else {
        const float q[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
        std::copy(q, q + 8, uv);
    }
}

Attachment* Reader::ReadAttachment(const json& a, const SjisString& key, int slot) {
    Obj(a, "attachment");
    // Str leaves type at "region" when no type is given.
    SjisString type = "region";
    Str(a, "type", &type);
    auto at = std::make_unique<Attachment>();
    at->name = key;
    // The name defaults to the skin key and the path to the name, so an attachment with neither
    // resolves by its key.
    Str(a, "name", &at->name);
    at->path = at->name;
    Str(a, "path", &at->path);
    if (const json* c = Member(a, "color")) at->color = ParseColor(*c);

    if (type == "region") {
        at->type = AttachmentType::Region;
        at->x = Num(a, "x", 0) * scale_;
        at->y = Num(a, "y", 0) * scale_;
        at->rotation = Num(a, "rotation", 0);
        at->scaleX = Num(a, "scaleX", 1);
        at->scaleY = Num(a, "scaleY", 1);
        // Width and height default to 32 units before scaling.
        at->width = Num(a, "width", 32) * scale_;
        at->height = Num(a, "height", 32) * scale_;
        ResolveRegion(*at, "region");
        RegionGeometry(*at);
    } else if (type == "mesh" || type == "weightedmesh" || type == "skinnedmesh" || type == "linkedmesh") {
        at->type = AttachmentType::Mesh;
        ResolveRegion(*at, "mesh");
        if (type == "linkedmesh") {
            // A linked mesh reads no geometry here; ResolveLinks fills it from the parent after
            // all skins are read.
            PendingLink link{at.get(), slot, {}, {}, Bool(a, "deform", true)};
            const json* p = Member(a, "parent");
            if (!p) Fail("linked mesh \"" + at->name + "\" has no parent");
            link.parentKey = Name(*p, "parent");
            Str(a, "skin", &link.skin);
            links_.push_back(std::move(link));
        } else {
            const json* uvp = Member(a, "uvs");
            if (!uvp) Fail("mesh \"" + at->name + "\" has no uvs");
            const json& uvs = Arr(*uvp, "uvs");
            // At most kMaxMeshVertices vertices, so every triangle index, being below the vertex
            // count, fits the uint16_t cast.
            if (uvs.size() % 2 || uvs.size() / 2 > kMaxMeshVertices)
                Fail("mesh \"" + at->name + "\" has a bad uv count");
            for (const json& u : uvs) at->regionUVs.push_back(Num(u, "uv"));
            int vertexCount = int(uvs.size() / 2);
            const json* tp = Member(a, "triangles");
            if (!tp) Fail("mesh \"" + at->name + "\" has no triangles");
            const json& tris = Arr(*tp, "triangles");
            if (tris.size() % 3 || tris.size() > kMaxMeshVertices * 6)
                Fail("mesh \"" + at->name + "\" has a bad triangle count");
            for (const json& t : tris)
                at->triangles.push_back(uint16_t(Index(t, vertexCount, "triangle index")));
            ReadVertices(a, *at, vertexCount);
            MeshUVs(*at);
        }
    } else if (type == "boundingbox") {
        at->type = AttachmentType::BoundingBox;
        int count;
        // An explicit vertexCount allows 0 to kMaxMeshVertices. Without one, the count is half the
        // vertices list, which ReadVertices then reads as unweighted.
        if (const json* vc = Member(a, "vertexCount")) {
            count = Index(*vc, int(kMaxMeshVertices) + 1, "vertexCount");
        } else {
            const json* vp = Member(a, "vertices");
            if (!vp) Fail("bounding box \"" + at->name + "\" has no vertices");
            if (Arr(*vp, "vertices").size() % 2 || vp->size() / 2 > kMaxMeshVertices)
                Fail("bounding box \"" + at->name + "\" has a bad vertex count");
            count = int(vp->size() / 2);
        }
        ReadVertices(a, *at, count);
    } else if (type == "path" || type == "point" || type == "clipping") {
        // Unsupported kinds yield null after being noted; the caller stores nothing for the key.
        Skip(type == "path"    ? "path attachments"
             : type == "point" ? "point attachments"
                               : "clipping attachments");
        return nullptr;
    } else {
        Fail("unknown attachment type \"" + type + "\"");
    }
    // d_->attachments owns every attachment; skins and the returned pointer only refer to it.
    d_->attachments.push_back(std::move(at));
    return d_->attachments.back().get();
}

void Reader::ReadSkin(const SjisString& name, const json& slots) {
    Obj(slots, "skin");
    // Skin names must be unique, since FindSkin and deform lookups go by name.
    if (d_->FindSkin(name)) Fail("skin \"" + name + "\" appears twice");
    auto skin = std::make_unique<Skin>();
    skin->name = name;
    for (auto& [slotName, atts] : slots.items()) {
        int slot = SlotIndex(Utf8ToSjis(slotName));
        Obj(atts, "skin slot");
        for (auto& [key, a] : atts.items()) {
            if (key.size() > kMaxNameBytes) Fail("attachment name is too long");
            SjisString k = Utf8ToSjis(key);
            // A skipped attachment (null) leaves no entry for its key.
            if (Attachment* at = ReadAttachment(a, k, slot)) skin->attachments[{slot, k}] = at;
        }
    }
    // The skin named "default" also serves as the fallback in GetAttachment and for linked meshes
    // with no skin.
    if (name == "default") d_->defaultSkin = skin.get();
    d_->skins.push_back(std::move(skin));
}

void Reader::ResolveLinks() {
    for (PendingLink& l : links_) {
        Skin* skin = l.skin.empty() ? d_->defaultSkin : d_->FindSkin(l.skin);
        if (!skin) Fail("skin \"" + l.skin + "\" of linked mesh \"" + l.mesh->name + "\" not found");
        const Attachment* parent = skin->Find(l.slot, l.parentKey);
        // A parent with no region coordinates fails. This includes a linked mesh not yet resolved
        // earlier in this loop.
        if (!parent || parent->type != AttachmentType::Mesh || parent->regionUVs.empty())
            Fail("parent mesh \"" + l.parentKey + "\" of linked mesh \"" + l.mesh->name + "\" not found");
        l.mesh->bones = parent->bones;
        l.mesh->vertices = parent->vertices;
        l.mesh->worldVerticesLength = parent->worldVerticesLength;
        l.mesh->regionUVs = parent->regionUVs;
        l.mesh->triangles = parent->triangles;
        if (l.inheritDeform) l.mesh->deformParent = parent;
        // Geometry is shared with the parent, but page coordinates are recomputed against this
        // mesh's own region.
        MeshUVs(*l.mesh);
    }
}

// Pushes one curve per key; linear when absent.
void Reader::ReadCurve(const json& key, Timeline& t) {
    Curve c;
    if (const json* cv = Member(key, "curve")) {
        if (cv->is_string()) {
            if (cv->get_ref<const std::string&>() == "stepped")
                c.kind = Curve::Stepped;
            else if (cv->get_ref<const std::string&>() != "linear")
                Fail("unknown curve");
        } else if (cv->is_array()) {
            if (cv->size() != 4) Fail("a Bezier curve needs four numbers");
            c = Curve::MakeBezier(Num((*cv)[0], "curve"), Num((*cv)[1], "curve"), Num((*cv)[2], "curve"),
                                  Num((*cv)[3], "curve"));
        } else if (cv->is_number()) {  // newer exports: cx1 here, cy1, cx2, cy2 beside it
            // Missing c2, c3 and c4 default to 0, 1, 1.
            c = Curve::MakeBezier(Num(*cv, "curve"), Num(key, "c2", 0), Num(key, "c3", 1), Num(key, "c4", 1));
        } else {
            Fail("bad curve");
        }
    }
    t.curves.push_back(c);
}

void Reader::ReadKeys(const json& keys, Timeline& t, int stride, const char* what,
                      const std::function<void(const json& key, float* out)>& values) {
    Arr(keys, what);
    if (keys.size() > kMaxKeys) Fail(std::string("too many keys in ") + what);
    for (const json& k : keys) {
        Obj(k, "key");
        float time = Num(k, "time", 0);
        // Times must be non-negative and non-decreasing; equal times are allowed.
        if (time < 0 || (!t.times.empty() && time < t.times.back()))
            Fail(std::string("key times of ") + what + " go backwards");
        t.times.push_back(time);
        if (stride) {
            // The callback fills stride slots at the end of values. The pointer is valid only
            // during that call, since the next key resizes the vector.
            size_t at = t.values.size();
            t.values.resize(at + size_t(stride));
            values(k, &t.values[at]);
        } else {
            values(k, nullptr);
        }
        ReadCurve(k, t);
    }
    // Curves run between keys, so the last key's curve is dropped. Example: three keys push three
    // curves and keep two.
    if (!t.curves.empty()) t.curves.pop_back();
}

void Reader::ReadAnimation(const SjisString& name, const json& a) {
    Obj(a, "animation");
    Animation anim;
    anim.name = name;
    // Empty timelines are dropped; duration is the latest last key over all kept timelines.
    auto add = [&](Timeline&& t) {
        if (t.times.empty()) return;
        anim.duration = std::max(anim.duration, t.times.back());
        anim.timelines.push_back(std::move(t));
    };
    if (const json* bones = Member(a, "bones")) {
        for (auto& [boneName, tls] : Obj(*bones, "animation bones").items()) {
            int bone = d_->FindBone(Utf8ToSjis(boneName));
            if (bone < 0) Fail("animation \"" + name + "\" names an unknown bone");
            for (auto& [kind, keys] : Obj(tls, "bone timelines").items()) {
                Timeline t;
                t.target = bone;
                if (kind == "rotate") {
                    t.type = TimelineType::Rotate;
                    ReadKeys(keys, t, 1, "rotate", [&](const json& k, float* o) {
                        // The older "angle" key is read first, then "value".
                        o[0] = Member(k, "angle") ? Num(k, "angle", 0) : Num(k, "value", 0);
                    });
                } else if (kind == "translate" || kind == "scale" || kind == "shear") {
                    t.type = kind == "translate" ? TimelineType::Translate
                             : kind == "scale"   ? TimelineType::Scale
                                                 : TimelineType::Shear;
                    // Missing scale values default to 1 and others to 0. Only translate values are
                    // multiplied by the skeleton scale.
                    float def = kind == "scale" ? 1 : 0, sc = kind == "translate" ? scale_ : 1;
                    ReadKeys(keys, t, 2, kind.c_str(), [&](const json& k, float* o) {
                        o[0] = Num(k, "x", def) * sc;
                        o[1] = Num(k, "y", def) * sc;
                    });
                } else {
                    Fail("unknown bone timeline \"" + kind + "\"");
                }
                add(std::move(t));
            }
        }
    }
    if (const json* slots = Member(a, "slots")) {
        for (auto& [slotName, tls] : Obj(*slots, "animation slots").items()) {
            int slot = SlotIndex(Utf8ToSjis(slotName));
            for (auto& [kind, keys] : Obj(tls, "slot timelines").items()) {
                Timeline t;
                t.target = slot;
                if (kind == "attachment") {
                    t.type = TimelineType::Attachment;
                    // A key with no name stores an empty name with hasName 0, which clears the
                    // slot.
                    ReadKeys(keys, t, 0, "attachment", [&](const json& k, float*) {
                        SjisString n;
                        bool has = Str(k, "name", &n);
                        t.names.push_back(n);
                        t.hasName.push_back(has);
                    });
                } else if (kind == "color") {
                    t.type = TimelineType::Color;
                    ReadKeys(keys, t, 4, "color", [&](const json& k, float* o) {
                        Color c;
                        // A key without a colour keeps Color's default of opaque white.
                        if (const json* cv = Member(k, "color")) c = ParseColor(*cv);
                        o[0] = c.r, o[1] = c.g, o[2] = c.b, o[3] = c.a;
                    });
                } else {
                    Fail("unknown slot timeline \"" + kind + "\"");
                }
                add(std::move(t));
            }
        }
    }
    const json* deform = Member(a, "deform");
    // "ffd" is read when "deform" is absent.
    if (!deform) deform = Member(a, "ffd");
    if (deform) {
        for (auto& [skinName, slots] : Obj(*deform, "deform").items()) {
            Skin* skin = d_->FindSkin(Utf8ToSjis(skinName));
            if (!skin) Fail("deform names an unknown skin");
            for (auto& [slotName, atts] : Obj(slots, "deform slots").items()) {
                int slot = SlotIndex(Utf8ToSjis(slotName));
                for (auto& [attName, keys] : Obj(atts, "deform attachments").items()) {
                    const Attachment* at = skin->Find(slot, Utf8ToSjis(attName));
                    // Only meshes and bounding boxes can be deformed, since regions have no deform
                    // vertices.
                    if (!at || at->type == AttachmentType::Region)
                        Fail("deform names an unknown mesh \"" + Utf8ToSjis(attName) + "\"");
                    Timeline t;
                    t.type = TimelineType::Deform;
                    t.target = slot;
                    t.attachment = at;
                    size_t len = at->DeformLength();
                    ReadKeys(keys, t, 0, "deform", [&](const json& k, float*) {
                        // Each key holds full-length offsets, zero-filled, with the given values
                        // written from offset on. Example: len 8, offset 2 and three values fill
                        // off[2..4].
                        std::vector<float> off(len, 0.0f);
                        if (const json* vs = Member(k, "vertices")) {
                            Arr(*vs, "deform vertices");
                            float start = Num(k, "offset", 0);
                            if (start != std::floor(start) || start < 0 ||
                                double(start) + double(vs->size()) > double(len))
                                Fail("deform vertices do not fit the mesh");
                            size_t s = size_t(start);
                            for (size_t i = 0; i < vs->size(); ++i)
                                off[s + i] = Num((*vs)[i], "deform") * scale_;
                        }
                        t.deforms.push_back(std::move(off));
                    });
                    add(std::move(t));
                }
            }
        }
    }
    const json* order = Member(a, "drawOrder");
    if (!order) order = Member(a, "draworder");
    if (order) {
        Timeline t;
        t.type = TimelineType::DrawOrder;
        int n = int(d_->slots.size());
        // Each key is turned into the slot at each draw position. The offsets list which slots
        // move, in slot order.
        ReadKeys(*order, t, 0, "draw order", [&](const json& k, float*) {
            std::vector<int> result;
            const json* offs = Member(k, "offsets");
            if (offs) {
                Arr(*offs, "draw order offsets");
                result.assign(size_t(n), -1);
                std::vector<int> unchanged;
                int original = 0;
                for (const json& o : *offs) {
                    const json* sp = Member(Obj(o, "draw order offset"), "slot");
                    if (!sp) Fail("a draw order offset has no slot");
                    int slot = SlotIndex(Name(*sp, "slot"));
                    if (slot < original) Fail("draw order offsets are not in slot order");
                    while (original < slot) unchanged.push_back(original++);
                    float off = Num(o, "offset", 0);
                    float target = float(original) + off;
                    if (off != std::floor(off) || target < 0 || target >= float(n) ||
                        result[size_t(target)] >= 0)
                        Fail("draw order offset out of range");
                    result[size_t(target)] = original++;
                }
                while (original < n) unchanged.push_back(original++);
                // Free positions are filled from the end with the unchanged slots in reverse.
                // Example: four slots with slot 1 at offset 2 give result[3] = 1 and unchanged [0,
                // 2, 3], filled to [0, 2, 3, 1].
                for (int i = n - 1; i >= 0; --i)
                    if (result[size_t(i)] < 0) {
                        if (unchanged.empty()) Fail("draw order offsets overlap");
                        result[size_t(i)] = unchanged.back();
                        unchanged.pop_back();
                    }
            }
            // A key without offsets stores an empty list, meaning the setup order.
            t.drawOrders.push_back(std::move(result));
        });
        add(std::move(t));
    }
    if (Member(a, "events")) Skip("events");
    if (Member(a, "ik")) Skip("ik constraint timelines");
    if (Member(a, "transform")) Skip("transform constraint timelines");
    if (Member(a, "paths") || Member(a, "path")) Skip("path constraint timelines");
    d_->animations.push_back(std::move(anim));
}

// The read order is fixed: slots need bones, skins need slots, links need every skin, and deform
// timelines need skins and attachments.
std::unique_ptr<SkeletonData> Reader::Read(const json& root) {
    auto data = std::make_unique<SkeletonData>();
    d_ = data.get();
    Obj(root, "skeleton file");
    if (const json* sk = Member(root, "skeleton")) {
        d_->width = Num(Obj(*sk, "skeleton"), "width", 0);
        d_->height = Num(*sk, "height", 0);
    }
    const json* bones = Member(root, "bones");
    if (!bones) Fail("the skeleton has no bones");
    ReadBones(*bones);
    if (const json* slots = Member(root, "slots")) ReadSlots(*slots);
    if (Member(root, "ik")) Skip("ik constraints");
    if (Member(root, "transform")) Skip("transform constraints");
    if (Member(root, "path")) Skip("path constraints");
    if (Member(root, "events")) Skip("events");
    if (const json* skins = Member(root, "skins")) {
        // Skins come either as a list of objects with name and attachments, or as an object keyed
        // by skin name.
        if (skins->is_array()) {
            for (const json& s : *skins) {
                const json* n = Member(Obj(s, "skin"), "name");
                if (!n) Fail("a skin has no name");
                const json* atts = Member(s, "attachments");
                ReadSkin(Name(*n, "skin name"), atts ? *atts : json::object());
            }
        } else {
            for (auto& [name, slots] : Obj(*skins, "skins").items()) ReadSkin(Utf8ToSjis(name), slots);
        }
    }
    ResolveLinks();
    if (const json* anims = Member(root, "animations")) {
        for (auto& [name, a] : Obj(*anims, "animations").items()) ReadAnimation(Utf8ToSjis(name), a);
    }
    return data;
}

}  // namespace

Result<std::unique_ptr<SkeletonData>> ParseSkeletonJson(const uint8_t* text, size_t n, const Atlas& atlas,
                                                        float scale) {
    using R = Result<std::unique_ptr<SkeletonData>>;
    // A null text is treated as empty input and then fails as invalid JSON.
    static const uint8_t kEmpty = 0;
    if (!text) text = &kEmpty, n = 0;
    if (n > kMaxSkeletonJsonBytes) return R::Fail("skeleton file is larger than 32 MiB");
    // Written as a negated range so a NaN scale fails too.
    if (!(scale > 0 && scale < 1e4f)) return R::Fail("bad skeleton scale");
    if (!NestingWithin(text, n, kMaxJsonDepth)) return R::Fail("skeleton file nests too deeply");
    try {
        // With exceptions off, a syntax error yields a discarded value instead of throwing.
        json root = json::parse(text, text + n, nullptr, false);
        if (root.is_discarded()) return R::Fail("skeleton file is not valid JSON");
        Reader reader(atlas, scale);
        return R::Ok(reader.Read(root));
    } catch (const ReadError& e) {
        return R::Fail(e.message);
    } catch (const std::exception& e) {
        // Any other library exception becomes an error text, so no exception leaves the function.
        return R::Fail(std::string("skeleton file is damaged: ") + e.what());
    }
}

}  // namespace plat::skel
