#pragma once
// What every PipeWire client of the program shares: whether a daemon listens at all, and the
// context it connects through.

struct pw_context;
struct pw_loop;
struct pw_properties;

namespace mci {

// True when the socket a PipeWire client would connect to exists. Where none does, no context
// is made: a context reads the client configuration, and a system without PipeWire's daemon
// has none and would complain about it on stderr.
bool pipewireListens();

// A client context on the loop, in real time or not. The data thread runs in real time as
// PipeWire's client configuration sets it up, unless ORVANE_NO_REALTIME=1 (to see how the
// output fares without it). Null on failure.
pw_context* newPipeWireContext(pw_loop* loop, bool realtime);

// Names the client configuration this libpipewire expects, with or without real time.
void setClientConfig(pw_properties* properties, bool realtime);

// False when ORVANE_NO_REALTIME=1.
bool realtimeWanted();

} // namespace mci
