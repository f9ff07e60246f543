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

// A client context on the loop; with realtime, its data threads run in real time as PipeWire's
// client configuration sets them up. Null on failure.
pw_context* newPipeWireContext(pw_loop* loop, bool realtime);

// Names the client configuration this libpipewire expects, with or without real time.
void setClientConfig(pw_properties* properties, bool realtime);

} // namespace mci
