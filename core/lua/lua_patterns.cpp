// The sandbox's string.find, match, gmatch and gsub: the patterns of Lua 5.1, matched by a
// backtracking matcher whose recursion has a fixed depth (Lua's own recurses once per pattern item
// and overflows the C stack on a long pattern) and whose every step counts against the script's
// budget (a pattern that backtracks without end stops like an endless loop). And string.rep, which
// checks the size of its result before it builds it.
//
// Errors are raised with luaL_error, so nothing here holds a C++ object with a destructor.
#include <lua.hpp>

#include <cstddef>
#include <cstring>

#include "core/lua/lua_guard.h"
#include "core/lua/lua_host.h"

namespace lua_patterns {
namespace {

constexpr char kEscape = '%';
// Any of these bytes in a find pattern sends it to the matcher; a pattern with none of them is
// searched for as plain text.
constexpr const char* kSpecials = "^$*+?.([%-";
// Matcher steps gathered before they are charged to the budget.
constexpr long kChargeEvery = 4096;

// A capture's len holds one of these while it has no length: -1 until its ')' is reached, -2 for a
// position capture '()', which records only where it stood.
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;

// One match's state, shared by every matcher function; InitMatch sets it up for one subject, and
// the callers reset level before each attempt at a new start.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    lua_State* L;
    int level;  // captures open or closed
    int depth;  // nested Match calls
    // Steps taken but not yet charged; Step hands them to the budget once they reach kChargeEvery,
    // and Settle hands over the rest.
    long pending;
    // One slot for each capture, open or closed: where it starts in the subject, and its length or
    // one of the two sentinel values.
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[LUA_MAXCAPTURES];
};

void InitMatch(MatchState* ms, lua_State* L, const char* s, size_t length) {
    ms->L = L;
    ms->srcInit = s;
    // srcEnd points one past the last byte, so a subject of length 0 has srcInit equal to srcEnd.
    ms->srcEnd = s + length;
    ms->level = 0;
    ms->depth = 0;
    ms->pending = 0;
}

// Charges only once at least kChargeEvery steps have gathered, so the budget is consulted seldom:
// 4095 single steps cost nothing yet, and the 4096th charges all 4096 at once. When SpendSteps
// refuses, the run stops through RaiseBudgetSpent.
void Step(MatchState* ms, long steps = 1) {
    ms->pending += steps;
    if (ms->pending < kChargeEvery) return;
    const long charge = ms->pending;
    ms->pending = 0;
    if (!SpendSteps(ms->L, charge)) RaiseBudgetSpent(ms->L, 1);
}

// Charges what is left when a function returns.
void Settle(MatchState* ms) {
    SpendSteps(ms->L, ms->pending);
    ms->pending = 0;
}

// Widens through unsigned char so bytes 128 to 255 compare as 128 to 255, not as negative values,
// against set ranges and classes.
int Byte(char c) {
    return static_cast<unsigned char>(c);
}

// The C locale's character classes, for bytes (no locale is ever set).
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsLower(int c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
bool IsAlpha(int c) {
    return IsLower(c) || IsUpper(c);
}
bool IsAlnum(int c) {
    return IsAlpha(c) || IsDigit(c);
}
bool IsSpace(int c) {
    // '\t' to '\r' covers tab, newline, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsControl(int c) {
    return c < 32 || c == 127;
}
bool IsPunct(int c) {
    return c > 32 && c < 127 && !IsAlnum(c);
}
bool IsHexDigit(int c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// %a, %d, ... (upper case: the complement); any other letter stands for itself.
bool MatchClass(int c, int cl) {
    bool res;
    // Folds an upper-case class letter to lower case so one case serves both; the final return
    // then inverts the result for upper case, so %D on '7' gives IsDigit true, negated to false.
    switch (IsUpper(cl) ? cl + ('a' - 'A') : cl) {
        case 'a':
            res = IsAlpha(c);
            break;
        case 'c':
            res = IsControl(c);
            break;
        case 'd':
            res = IsDigit(c);
            break;
        case 'l':
            res = IsLower(c);
            break;
        case 'p':
            res = IsPunct(c);
            break;
        case 's':
            res = IsSpace(c);
            break;
        case 'u':
            res = IsUpper(c);
            break;
        case 'w':
            res = IsAlnum(c);
            break;
        case 'x':
            res = IsHexDigit(c);
            break;
        case 'z':
            res = c == 0;
            break;
        default:
            // An unknown letter or any punctuation, as in %. or %%, matches only that very byte
            // and is never inverted.
            return cl == c;
    }
    return IsLower(cl) ? res : !res;
}

// The end of the single-character class at p.
const char* ClassEnd(MatchState* ms, const char* p) {
    // The first byte is taken before the switch; for '%' the next byte is the class letter. In a
    // set, escaped bytes are skipped so %] does not end it, and the first byte after '[' or '[^'
    // is always a member, so '[]]' is a set holding ']'.
    switch (*p++) {
        case kEscape:
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') ++p;
            do {
                if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
                if (*(p++) == kEscape && *p != '\0') ++p;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

// A set [...] from p (its '[') to ec (its ']').
bool MatchSet(int c, const char* p, const char* ec) {
    // The pre-increment in the loop steps past '[' (or '^'). A range needs a byte after '-' before
    // ec, so '[a-]' holds 'a' and '-' as single bytes. Returns inside on the first hit, and its
    // opposite when nothing hits.
    bool inside = true;
    if (p[1] == '^') {
        inside = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, Byte(*p))) return inside;
        } else if (p[1] == '-' && p + 2 < ec) {
            p += 2;
            if (Byte(p[-2]) <= c && c <= Byte(*p)) return inside;
        } else if (Byte(*p) == c) {
            return inside;
        }
    }
    return !inside;
}

// ep is one past the class, so for a set ep - 1 is its ']'.
bool SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.':
            return true;
        case kEscape:
            return MatchClass(c, Byte(p[1]));
        case '[':
            return MatchSet(c, p, ep - 1);
        default:
            return Byte(*p) == c;
    }
}

const char* Match(MatchState* ms, const char* s, const char* p);

// %bxy: the subject must start with x here; then x counts up and y counts down, and the match ends
// just past the y that brings the count to zero. With x = '(' and y = ')', "(a(b))c" goes 1, 2, 1,
// 0 and ends before 'c'. Because close is tested before open, when x equals y the first repeat
// closes.
const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (p[0] == '\0' || p[1] == '\0') luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != p[0]) return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    while (++s < ms->srcEnd) {
        Step(ms);
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// Counts the longest run of bytes the class matches, then tries the rest of the pattern after each
// length, from longest down to zero, each try a nested Match.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (s + i < ms->srcEnd && SingleMatch(Byte(s[i]), p, ep)) {
        ++i;
        Step(ms);
    }
    for (; i >= 0; --i) {
        if (const char* res = Match(ms, s + i, ep + 1)) return res;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more byte of the class only after that fails,
// so the shortest run that lets the rest match wins.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* res = Match(ms, s, ep + 1)) return res;
        if (s < ms->srcEnd && SingleMatch(Byte(*s), p, ep))
            ++s;
        else
            return nullptr;
    }
}

// Opens capture number level at s and matches on; when the rest fails, the level is taken back so
// a retry elsewhere reuses the slot.
const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    const int level = ms->level;
    if (level >= LUA_MAXCAPTURES) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = Match(ms, s, p);
    if (!res) --ms->level;
    return res;
}

int CaptureToClose(MatchState* ms) {
    // Searches from the innermost slot, so ')' closes the most recently opened capture that is
    // still unfinished; a ')' with none open raises an error.
    for (int level = ms->level - 1; level >= 0; --level)
        if (ms->capture[level].len == kCaptureUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    const int l = CaptureToClose(ms);
    // The length is set before matching on so a back reference later in the pattern can use it; on
    // failure it reverts to unfinished so backtracking can close it somewhere else.
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Match(ms, s, p);
    if (!res) ms->capture[l].len = kCaptureUnfinished;
    return res;
}

int CheckCapture(MatchState* ms, int l) {
    // l arrives as the digit's byte: '1' becomes index 0 and '9' index 8, while '0' gives -1 and
    // is refused.
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

// A back reference %1-%9 (a position capture never matches).
const char* MatchCapture(MatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    // A position capture's -2 cast to size_t exceeds any remaining subject, so the length test
    // fails; otherwise the compare is charged by its length.
    const size_t len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->srcEnd - s) >= len) {
        Step(ms, static_cast<long>(len / kBytesPerStep));
        if (std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
    }
    return nullptr;
}

// The rest of the pattern from p against the subject from s: the end of the match, or nullptr.
// Items that need no backtracking are matched in the loop; the others recurse.
const char* MatchHere(MatchState* ms, const char* s, const char* p) {
    for (;;) {
        // Every item costs a step, including those handled in this loop without recursing.
        Step(ms);
        switch (*p) {
            case '(':
                // '()' records a position, and the pattern goes on after both characters.
                if (p[1] == ')') return StartCapture(ms, s, p + 2, kCapturePosition);
                return StartCapture(ms, s, p + 1, kCaptureUnfinished);
            case ')':
                return EndCapture(ms, s, p + 1);
            case '\0':
                return s;
            case '$':
                // '$' anchors only as the pattern's last byte; anywhere else it falls through and
                // matches a literal '$'.
                if (p[1] == '\0') return s == ms->srcEnd ? s : nullptr;
                break;
            case kEscape:
                if (p[1] == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (!s) return nullptr;
                    // Skips '%', 'b' and the two delimiter bytes.
                    p += 4;
                    continue;
                }
                if (p[1] == 'f') {
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char* ep = ClassEnd(ms, p);
                    // %f[set] matches an empty string where the byte before is outside the set and
                    // the byte here is inside it; the subject's start and end count as byte 0. So
                    // %f[%a] holds at 'x' in " x", since ' ' is outside and 'x' inside.
                    const int previous = s == ms->srcInit ? 0 : Byte(s[-1]);
                    const int current = s < ms->srcEnd ? Byte(*s) : 0;
                    if (MatchSet(previous, p, ep - 1) || !MatchSet(current, p, ep - 1)) return nullptr;
                    p = ep;
                    continue;
                }
                // A digit makes a back reference; any other escape falls to the single-class path
                // below.
                if (IsDigit(Byte(p[1]))) {
                    s = MatchCapture(ms, s, Byte(p[1]));
                    if (!s) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
        }
        // A single-character class, maybe with a repetition after it.
        const char* ep = ClassEnd(ms, p);
        // m is false at the subject's end, so a class never matches past srcEnd.
        const bool m = s < ms->srcEnd && SingleMatch(Byte(*s), p, ep);
        switch (*ep) {
            // '?' first tries with the byte taken and, if the rest fails, goes on without it in
            // this same loop.
            case '?':
                if (m) {
                    if (const char* res = Match(ms, s + 1, ep + 1)) return res;
                }
                p = ep + 1;
                continue;
            case '*':
                return MaxExpand(ms, s, p, ep);
            case '+':
                // '+' needs one match, then behaves as '*' from the next byte.
                return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return MinExpand(ms, s, p, ep);
            default:
                // With no repetition one byte must match, and matching goes on without recursion.
                if (!m) return nullptr;
                ++s;
                p = ep;
                continue;
        }
    }
}

const char* Match(MatchState* ms, const char* s, const char* p) {
    // Each nested call raises depth and lowers it on return, so kLuaMaxMatchDepth bounds the
    // recursion in progress, not the total number of calls.
    if (++ms->depth > kLuaMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
    const char* res = MatchHere(ms, s, p);
    --ms->depth;
    return res;
}

// A plain search, charged by the bytes it compares.
const char* FindPlain(MatchState* ms, const char* s1, size_t l1, const char* s2, size_t l2) {
    // An empty needle is found at once at s1; a needle longer than the text cannot be found.
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    // last is the final position where the needle still fits: for l1 = 5 and l2 = 2 it is s1 + 3.
    const char* const last = s1 + (l1 - l2);
    for (const char* at = s1; at <= last; ++at) {
        // memchr finds the next candidate for the first byte between at and last inclusive; each
        // candidate is charged one step plus the compared length.
        at = static_cast<const char*>(std::memchr(at, s2[0], static_cast<size_t>(last - at) + 1));
        if (!at) return nullptr;
        Step(ms, 1 + static_cast<long>(l2 / kBytesPerStep));
        // The first byte already matched, so only l2 - 1 bytes are compared.
        if (std::memcmp(at + 1, s2 + 1, l2 - 1) == 0) return at;
    }
    return nullptr;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    // With no captures, index 0 stands for the whole match s..e; any other index beyond level is
    // an error.
    if (i >= ms->level) {
        if (i == 0)
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCaptureUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapturePosition)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
}

// The captures, or the whole match when there are none and s is given.
int PushCaptures(MatchState* ms, const char* s, const char* e) {
    // find passes s as nullptr, so with no captures it pushes nothing beyond its two positions;
    // match and gsub push the whole match as one value.
    const int n = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, n, "too many captures");
    for (int i = 0; i < n; ++i) PushOneCapture(ms, i, s, e);
    return n;
}

// Negative positions count from the end: -1 with length 5 gives 5, and -10 gives -4, clamped to 0.
// The result stays 1-based.
ptrdiff_t RelativePosition(lua_Integer pos, size_t length) {
    if (pos < 0) pos += static_cast<lua_Integer>(length) + 1;
    return pos >= 0 ? static_cast<ptrdiff_t>(pos) : 0;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t l1 = 0, l2 = 0;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    // The 1-based start becomes a 0-based offset clamped to 0..l1, so 0 or -100 starts at the
    // beginning and 100 on a 5-byte subject starts at its end.
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > l1)
        init = static_cast<ptrdiff_t>(l1);
    MatchState ms;
    InitMatch(&ms, L, s, l1);
    // A plain search is taken when the fourth argument is true or the pattern holds no special
    // byte.
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        const char* at = FindPlain(&ms, s + init, l1 - static_cast<size_t>(init), p, l2);
        Settle(&ms);
        if (at) {
            lua_pushinteger(L, at - s + 1);
            // The second value is the 1-based index of the needle's last byte.
            lua_pushinteger(L, static_cast<lua_Integer>(at - s + static_cast<ptrdiff_t>(l2)));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    // A leading '^' is stripped before matching, and the loop then tries only the one start at
    // init.
    const bool anchor = *p == '^';
    if (anchor) ++p;
    const char* s1 = s + init;
    do {
        // Captures left by a failed start are discarded by resetting level.
        ms.level = 0;
        if (const char* res = Match(&ms, s1, p)) {
            Settle(&ms);
            if (find) {
                lua_pushinteger(L, s1 - s + 1);
                // res - s is the 1-based index of the last matched byte, so an empty match at
                // position 3 returns 3 and 2.
                lua_pushinteger(L, res - s);
                return PushCaptures(&ms, nullptr, nullptr) + 2;
            }
            return PushCaptures(&ms, s1, res);
        }
    } while (s1++ < ms.srcEnd && !anchor);
    Settle(&ms);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) {
    return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L) {
    return FindOrMatch(L, false);
}

// The subject, the pattern and the next 0-based offset live in the closure's three upvalues; each
// call resumes from the offset and stores where the next call must begin.
int GmatchStep(lua_State* L) {
    size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    InitMatch(&ms, L, s, ls);
    for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd;
         ++src) {
        ms.level = 0;
        if (const char* e = Match(&ms, src, p)) {
            Settle(&ms);
            lua_Integer next = e - s;
            if (e == src) ++next;  // an empty match moves on by one
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    Settle(&ms);
    return 0;
}

int Gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Keeps exactly the subject and the pattern, so together with the offset 0 they become the
    // closure's three upvalues.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

// The replacement string with %0-%9 put in.
void AddReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l = 0;
    const char* text = lua_tolstring(ms->L, 3, &l);
    // Charged once per match by the replacement's length.
    Step(ms, static_cast<long>(l / kBytesPerStep));
    for (size_t i = 0; i < l; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(b, text[i]);
            continue;
        }
        ++i;
        // '%' followed by a non-digit adds that byte as it is, so '%%' gives '%'.
        if (!IsDigit(Byte(text[i]))) {
            luaL_addchar(b, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            // Pushes capture text[i] - '1' and moves it into the buffer; with no captures, %1
            // gives the whole match.
            PushOneCapture(ms, text[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
        // A number replacement is read as its text by lua_tolstring.
        case LUA_TNUMBER:
        case LUA_TSTRING:
            AddReplacementText(ms, b, s, e);
            return;
        // Called with every capture, or with the whole match when there are none, keeping one
        // result.
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = PushCaptures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            // The first capture, or the whole match when there are none, is the key.
            PushOneCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default:
            break;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false: the text stays
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        // Any other value that is not a string raises an error; lua_isstring also accepts numbers.
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    // Each branch leaves exactly one value at the top, which luaL_addvalue moves into the buffer.
    luaL_addvalue(b);
}

int Gsub(lua_State* L) {
    size_t srcl = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    // By default there are more replacements than the subject could ever have matches: one per
    // byte plus one at the end.
    const int maxN = luaL_optint(L, 4, static_cast<int>(srcl + 1));
    const bool anchor = *p == '^';
    if (anchor) ++p;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    InitMatch(&ms, L, src, srcl);
    int n = 0;
    // A non-empty match moves src past it; an empty match or a failure copies one byte and moves
    // on one. So an empty pattern with "x" on "ab" matches at offsets 0, 1 and 2 and gives "xaxbx"
    // and 3.
    while (n < maxN) {
        ms.level = 0;
        const char* e = Match(&ms, src, p);
        if (e) {
            ++n;
            AddReplacement(&ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        // An anchored pattern is tried only once, at the subject's start.
        if (anchor) break;
    }
    Settle(&ms);
    // Whatever follows the last match, or the whole subject when nothing matched, is copied
    // unchanged.
    luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

// string.rep(s, n): refused at once when the result would not fit in the memory cap, and built
// by doubling rather than one copy of s at a time.
int Rep(lua_State* L) {
    size_t l = 0;
    const char* s = luaL_checklstring(L, 1, &l);
    const int n = luaL_checkint(L, 2);
    // A count of zero or less, or an empty string, gives the empty string before any size check.
    if (n <= 0 || l == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const LuaGuard* guard = GuardOf(L);
    // The cap comes from the state's guard when there is one.
    const size_t cap = guard ? guard->cap : kLuaMemoryCap;
    // Testing l > cap / n rather than l * n > cap keeps the product from overflowing: l = 10 and n
    // = 3 with cap 25 gives 10 > 8, which is refused.
    if (l > cap / static_cast<size_t>(n)) return luaL_error(L, "resulting string too large");
    const size_t total = l * static_cast<size_t>(n);
    // The scratch result is a userdata owned by the collector, so no C++ object has to be freed if
    // an error is raised.
    char* out = static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(out, s, l);
    // Each pass copies what is built so far onto its end, capped at what remains: l = 3 and n = 5
    // copy chunks of 3, 6 and 3, reaching 15 bytes.
    for (size_t done = l; done < total;) {
        const size_t chunk = done < total - done ? done : total - done;
        std::memcpy(out + done, out, chunk);
        done += chunk;
    }
    lua_pushlstring(L, out, total);
    return 1;
}

}  // namespace
}  // namespace lua_patterns

void InstallSafeStringFunctions(lua_State* L) {
    using namespace lua_patterns;
    // Each entry is set into the table at the top of the stack, which the caller must leave there;
    // the nullptr entry ends the loop.
    static const luaL_Reg kFunctions[] = {{"find", Find},     {"match", MatchFunction},
                                          {"gmatch", Gmatch}, {"gsub", Gsub},
                                          {"rep", Rep},       {nullptr, nullptr}};
    for (const luaL_Reg* f = kFunctions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    // The old name of gmatch, where Lua keeps it.
    lua_getfield(L, -1, "gfind");
    // gfind is replaced only where the string table already has it, so no name is added that the
    // Lua build lacks.
    const bool gfind = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (gfind) {
        lua_pushcfunction(L, Gmatch);
        lua_setfield(L, -2, "gfind");
    }
}
