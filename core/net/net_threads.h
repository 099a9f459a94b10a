// The threads that run network exchanges beside the game (the ranking board's requests and replay
// downloads). They are kept, never detached: StopNetThreads asks every exchange under way to end
// (each ends within one wait slice of its socket, kNetStopSliceMs) and joins their threads, so no
// thread is still inside the network library when the program's static objects are destroyed.
// The game calls it before it ends; the registry's own destructor does it too, and the registry
// is made after the network library's static objects, so it goes before them.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

// A request's stop flag, shared by its owner and the exchange: the owner sets it when it no
// longer wants the answer; StopNetThreads sets every running one.
using NetStopFlag = std::shared_ptr<std::atomic<bool>>;
NetStopFlag MakeNetStopFlag();

// The longest an exchange waits on its socket before it looks at its stop flag again.
constexpr int kNetStopSliceMs = 50;

// Runs work on a thread of its own; `stop` is the flag the work's HTTP client watches. Threads
// that have ended are joined here, so the registry holds only those still running.
void StartNetThread(NetStopFlag stop, std::function<void()> work);
// Sets every running request's stop flag and waits for their threads to end.
void StopNetThreads();
// Threads started and not joined yet (ended ones included until the next start or stop).
size_t NetThreadCount();
