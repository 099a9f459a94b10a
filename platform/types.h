// Types shared by every part of the platform layer.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Text inside the engine is Shift-JIS (CP932) bytes; paths are Windows-style with '\'.
using SjisString = std::string;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

// Result of a loader: a value or a message saying what went wrong. Loaders never throw and
// never show message boxes; the caller one level up decides what the user sees.
template <typename T>
struct Result {
    T value{};
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
    static Result Ok(T v) { return Result{std::move(v), {}}; }
    static Result Fail(std::string msg) { return Result{T{}, msg.empty() ? "error" : std::move(msg)}; }
};

}  // namespace plat
