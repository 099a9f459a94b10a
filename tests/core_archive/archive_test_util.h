// Shared fixtures of the archive tests: a tree of files to pack and the files it holds.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/archive_packer.h"

namespace archtest {

inline std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Data that compresses in every way the codec has: runs, near and far repeats, random spans.
inline std::vector<uint8_t> MixedData(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d;
    d.reserve(n);
    std::vector<uint8_t> block(4096);
    for (auto& b : block) b = uint8_t(rng());
    while (d.size() < n) {
        switch (rng() % 4) {
            case 0:
                d.insert(d.end(), size_t(1 + rng() % 9000), uint8_t(rng()));
                break;
            case 1:
                d.insert(d.end(), block.begin(), block.begin() + long(1 + rng() % block.size()));
                break;
            case 2:
                for (int i = 0; i < 300; ++i) d.push_back(uint8_t(rng()));
                break;
            default: {
                const char* text = "line of text with words\r\n";
                for (int i = 0; i < 20; ++i) d.insert(d.end(), text, text + 26);
            }
        }
    }
    d.resize(n);
    return d;
}

inline ArchivePackNode File(std::string name, std::vector<uint8_t> data) {
    ArchivePackNode n;
    n.name = std::move(name);
    n.data = std::move(data);
    return n;
}

inline ArchivePackNode Dir(std::string name, std::vector<ArchivePackNode> children) {
    ArchivePackNode n;
    n.name = std::move(name);
    n.directory = true;
    n.children = std::move(children);
    return n;
}

// Every file of a tree with its '\'-joined path.
inline void Flatten(const ArchivePackNode& n, const std::string& prefix,
                    std::vector<std::pair<std::string, const ArchivePackNode*>>& out) {
    for (const ArchivePackNode& c : n.children) {
        std::string p = prefix.empty() ? c.name : prefix + "\\" + c.name;
        if (c.directory) {
            Flatten(c, p, out);
        } else {
            out.emplace_back(p, &c);
        }
    }
}

}  // namespace archtest
