// The Lua host's reports kept in a list, in place of the boxes, for the tests of the host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lua/lua_host.h"

// The reports since KeepLuaReports, in order.
inline std::vector<std::string>& LuaReports() {
    static std::vector<std::string> kept;
    return kept;
}

// Empties LuaReports and sends the host's reports there until SetLuaMessageSink(nullptr).
inline void KeepLuaReports() {
    LuaReports().clear();
    SetLuaMessageSink([](const char* text) { LuaReports().push_back(text); });
}

// A test whose host reports go to LuaReports.
class LuaReportsTest : public ::testing::Test {
protected:
    void SetUp() override { KeepLuaReports(); }
    void TearDown() override { SetLuaMessageSink(nullptr); }
};
