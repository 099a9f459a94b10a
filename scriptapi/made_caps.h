// The caps on what the script functions make (shooting/actor_caps.h): before a creator makes an
// actor it asks MayMake, and after it hands what it made to CountMade. A refusal is told once per
// kind for the whole run, in one box naming the script's file, line and function and the script
// function it called; the creator then makes nothing and returns its failure value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "shooting/actor_caps.h"

struct lua_State;
class Task;

// Whether the running script may make one more actor of the kind now: fewer than the cap alive
// and fewer than the cap made this frame (the frame is the application's frame count). `alive`:
// the kind's live count when the engine keeps one; otherwise (-1) the actors counted by CountMade
// that still live. An admission counts toward the frame's.
bool MayMake(lua_State* L, tolvimar::ScriptActor kind, int32_t alive = -1);
// Remembers a made actor of the kind until it is deleted (null: nothing was made).
void CountMade(tolvimar::ScriptActor kind, const Task* made);
// The actors of the kind counted by CountMade that still live.
int32_t MadeAlive(tolvimar::ScriptActor kind);
// "file:line: function 'Name'" of the script that called the running C function (for reports).
void ScriptCallerPlace(lua_State* L, char* out, size_t size);
// The caller's place into `out`, and whether a report made there is new to `told` (which keeps at
// most 256 places): a fault repeated from one line, by many objects or every frame, is told once.
bool NewReportPlace(lua_State* L, std::set<std::string>& told, char* out, size_t size);
// Forgets every count and every refusal told, as at the start of a run (for tests).
void ResetMadeCaps();
