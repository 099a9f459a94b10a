// libvgnet.so: the exchanges over Poco that the game opens when first needed (core/net/net_library.h).
#pragma once

#include <cstddef>
#include <string>

#include "core/net/net_library.h"

namespace Poco::Net {
class HTTPRequest;
}

extern "C" {
// NetExchangeFn and NetSha256HexFn.
bool vg_net_exchange(const NetExchange& request, std::string& text);
void vg_net_sha256_hex(const void* bytes, size_t size, char* hex65);
}

// The POST request's head as sent for host, port, path and body length.
void BuildPostRequest(Poco::Net::HTTPRequest& request, const std::string& host, int port, const std::string& path,
                      size_t bodyLength);
