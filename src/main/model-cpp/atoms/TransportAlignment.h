// Transport alignment of atom processors: the transport's per-sample flags read a delay of D samples back
// (an atom's "transport_time_alignment_delay", a value node's automation delay). Audio thread only.
#pragma once

namespace engine {
class Context;
}

namespace mvr::common_atoms {

// The first sample of the chunk (from 0) whose delayed transport flags carry "playback started" (2), or -1,
// also when the context has no flag history. Sample s reads the entry D samples before it
// (`engine::Context::getDelayedHistoryDistance`).
int findFlaggedSampleInChunk(engine::Context const* context, int delay);

} // namespace mvr::common_atoms
