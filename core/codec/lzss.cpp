/*
 * LZSS packing and unpacking over a ring of N bytes. The encoder keeps one binary search tree per
 * first byte of the strings that start at each ring position, with roots at indices N + 1 + byte.
 * For each position it deletes the string about to be overwritten, stores the new byte, inserts
 * the next string and takes the longest match InsertNode found. Items go out in groups of one flag
 * byte and up to eight literals or two-byte match codes. The decoder reads the flag bits LSB-first
 * and rebuilds the same ring as it goes.
 */
#include "core/codec/lzss.h"

#include <cstring>
#include <memory>

namespace {

constexpr int N = kLzssRingSize;
constexpr int F = kLzssMaxMatch;
// dad has a slot at index N, so the writes for a nil child (dad[lson[p]] and the like) land in
// that slot and not outside the array.
constexpr int kNil = N;  // "no node"; roots live at N + 1 + first byte

// Encoder workspace: the ring with a mirror of its first F - 1 bytes behind it, and the trees.
struct EncoderState {
    // With the mirror, ring[p + i] for p up to N - 1 and i up to F - 1 (index at most N + F - 2)
    // reads the bytes after the wrap without masking.
    uint8_t ring[N + F - 1];
    int lson[N + 1];
    // Indices N + 1 to N + 256 are the 256 roots; a root uses only its right link.
    int rson[N + 257];
    int dad[N + 1];
    int matchPosition;
    int matchLength;

    void InitTrees() {
        // Only the roots' right links and the parent links need setting: a node's own child links
        // are set when it is inserted, and a parent of kNil marks a position that is not in any
        // tree.
        for (int i = N + 1; i <= N + 256; ++i) rson[i] = kNil;
        for (int i = 0; i < N; ++i) dad[i] = kNil;
    }

    // Inserts the string at r and finds the longest earlier match for it. A node with the same
    // match length as the best so far does not replace it; a full-length match replaces the
    // old node by the new one.
    void InsertNode(int r) {
        // Starting at 1 makes the first step go right from the root, the only link a root has.
        int cmp = 1;
        const uint8_t* key = &ring[r];
        int p = N + 1 + key[0];
        rson[r] = lson[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] != kNil) {
                    p = rson[p];
                } else {
                    rson[p] = r;
                    dad[r] = p;
                    return;
                }
            } else {
                if (lson[p] != kNil) {
                    p = lson[p];
                } else {
                    lson[p] = r;
                    dad[r] = p;
                    return;
                }
            }
            // The comparison starts at 1 because every node in this tree shares key[0], the byte
            // that chose the root.
            int i = 1;
            for (; i < F; ++i) {
                cmp = int(key[i]) - int(ring[p + i]);
                if (cmp != 0) break;
            }
            if (i > matchLength) {
                matchPosition = p;
                matchLength = i;
                // A match of F bytes means p holds the same string, so the loop leaves with p
                // still set to that node.
                if (matchLength >= F) break;
            }
        }
        // Full match: r takes p's place.
        dad[r] = dad[p];
        // r inherits p's parent and both subtrees, and each child's parent link now points at r.
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        if (rson[dad[p]] == p)
            rson[dad[p]] = r;
        else
            lson[dad[p]] = r;
        // p leaves the tree, so a later DeleteNode(p) returns at once.
        dad[p] = kNil;
    }

    void DeleteNode(int p) {
        // Positions never inserted, or already replaced by a full match, are skipped.
        if (dad[p] == kNil) return;
        int q;
        if (rson[p] == kNil) {
            q = lson[p];
        } else if (lson[p] == kNil) {
            q = rson[p];
        } else {
            // Two children: the in-order predecessor takes p's place.
            q = lson[p];
            // When the left child has a right subtree, the rightmost node there (the predecessor)
            // is unlinked, its left subtree takes its place, and it adopts p's left subtree.
            // Otherwise the left child keeps its own left subtree.
            if (rson[q] != kNil) {
                do {
                    q = rson[q];
                } while (rson[q] != kNil);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        // q, or kNil when p had no children, takes p's place under p's parent.
        dad[q] = dad[p];
        if (rson[dad[p]] == p)
            rson[dad[p]] = q;
        else
            lson[dad[p]] = q;
        dad[p] = kNil;
    }
};

}  // namespace

int LzssEncode(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
    out.clear();
    // The stream may only succeed when it is shorter than n - 8 bytes, so very short inputs are
    // refused at once.
    if (n <= 16) return 1;
    const size_t limit = n - 8;  // the stream must stay below this
    auto st = std::make_unique<EncoderState>();
    // Zeroing the ring gives the same zero prefill as the decoder's, mirror included.
    std::memset(st.get(), 0, sizeof(EncoderState));
    st->InitTrees();
    out.reserve(limit);

    // One flag byte plus eight items of at most two bytes each: 17 bytes.
    uint8_t group[1 + 8 * 2];
    group[0] = 0;
    int groupLen = 1;
    uint8_t mask = 1;
    int s = 0;
    // The F look-ahead bytes sit at the end of the ring; s is the oldest position, the next to be
    // overwritten.
    int r = N - F;
    size_t next = 0;  // next source byte
    int len = 0;
    // len counts the look-ahead bytes actually read, which is fewer than F for short input.
    for (; len < F && next < n; ++len) st->ring[r + len] = src[next++];
    // The strings that start in the zero prefill are inserted, so the first bytes can match runs
    // of zeros.
    for (int i = 1; i <= F; ++i) st->InsertNode(r - i);
    st->InsertNode(r);
    do {
        // Near the end a match cannot run past the bytes left in the look-ahead.
        if (st->matchLength > len) st->matchLength = len;
        // A match of two bytes or less costs as much as literals; a length of 1 makes the loop
        // below slide one position.
        if (st->matchLength <= kLzssThreshold) {
            st->matchLength = 1;
            group[0] |= mask;
            group[groupLen++] = st->ring[r];
        } else {
            // The low 8 bits of the position go in the first byte; the high 4 bits go in the upper
            // nibble of the second, and length - 3 (0..15 for lengths 3..18) in its lower nibble.
            // Position 0x5A7 with length 5 gives 0xA7, 0x52.
            group[groupLen++] = uint8_t(st->matchPosition);
            group[groupLen++] =
                uint8_t(((st->matchPosition >> 4) & 0xF0) | (st->matchLength - (kLzssThreshold + 1)));
        }
        // After eight items the bit shifts out and mask becomes 0: the group is complete.
        mask = uint8_t(mask << 1);
        if (mask == 0) {
            // Checking before each append keeps the stream below limit; on failure the caller gets
            // 1 and an empty out.
            if (out.size() + size_t(groupLen) >= limit) {
                out.clear();
                return 1;
            }
            out.insert(out.end(), group, group + groupLen);
            group[0] = 0;
            groupLen = 1;
            mask = 1;
        }
        // Saved because every InsertNode below overwrites matchLength.
        const int lastMatchLength = st->matchLength;
        int i = 0;
        for (; i < lastMatchLength && next < n; ++i) {
            // The string at s must leave the tree before its first byte is overwritten, or the
            // tree would hold a string that is no longer in the ring.
            st->DeleteNode(s);
            const uint8_t c = src[next++];
            st->ring[s] = c;
            // The first F - 1 bytes are also written to the mirror, so comparisons across the wrap
            // see the same bytes.
            if (s < F - 1) st->ring[s + N] = c;
            // N is a power of two, so the mask wraps the position.
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            st->InsertNode(r);
        }
        // With the source used up, the window keeps sliding without new bytes and the look-ahead
        // shrinks; nothing is inserted once len reaches 0, which ends the loop.
        while (i++ < lastMatchLength) {
            st->DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) st->InsertNode(r);
        }
    } while (len > 0);
    // The unused flag bits of a partial group stay 0; the decoder stops at n bytes, so it never
    // reads them as items.
    if (groupLen > 1) {
        if (out.size() + size_t(groupLen) >= limit) {
            out.clear();
            return 1;
        }
        out.insert(out.end(), group, group + groupLen);
    }
    return 0;
}

int LzssDecode(const uint8_t* stream, size_t streamSize, uint8_t* out, size_t n) {
    if (n == 0) return kLzssEmpty;
    uint8_t ring[N];
    // The two fills zero the whole ring, the same prefill the encoder's matches can refer to.
    std::memset(ring, 0, N - F);
    std::memset(ring + N - F, 0, F);
    int r = N - F;
    size_t in = 0;
    size_t produced = 0;
    // Each flag byte is loaded as 0xFF00 | byte. After 1 to 7 shifts, bit 8 still holds one of the
    // loaded ones; after the 8th shift it is 0, which calls for the next flag byte. So each flag
    // byte serves exactly eight items.
    unsigned flags = 0;  // bit 8 and up count the flag bits left
    for (;;) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (in >= streamSize) return kLzssTruncated;
            flags = stream[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= streamSize) return kLzssTruncated;
            const uint8_t c = stream[in++];
            out[produced++] = c;
            ring[r] = c;
            r = (r + 1) & (N - 1);
            if (produced == n) return kLzssOk;
        } else {
            // in never exceeds streamSize, so the subtraction cannot wrap.
            if (streamSize - in < 2) return kLzssTruncated;
            const int b1 = stream[in++];
            const int b2 = stream[in++];
            // This undoes the encoder's packing: 12-bit absolute ring position, length 3..18.
            const int pos = b1 | ((b2 & 0xF0) << 4);
            const int length = (b2 & 0x0F) + kLzssThreshold + 1;
            for (int k = 0; k < length; ++k) {
                // Copying one byte at a time through the ring means a match that starts just
                // behind r repeats the bytes it has just written.
                const uint8_t c = ring[(pos + k) & (N - 1)];
                out[produced++] = c;
                ring[r] = c;
                r = (r + 1) & (N - 1);
                // Output stops at exactly n bytes, also in the middle of a match.
                if (produced == n) return kLzssOk;
            }
        }
    }
}
