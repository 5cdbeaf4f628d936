#pragma once
// The client's settings for every attachment and service connection the program and its tools make.

namespace kel
{

// Over the network the client compresses what it sends and asks the server to do the same (the server
// follows the client): an overview or a day view is mostly repeated names and zeros. The embedded engine
// ignores it.
inline constexpr const char* kWireConfig = "WireCompression=true";

} // namespace kel
