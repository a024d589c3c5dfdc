// The MIDI provider: the engine's end of the MIDI provider connection to the application.
//
// So far this holds the two process-wide semaphores that pace the provider's writer loop and its sender
// thread: the engine posts both, the sender's first, at the end of every audio chunk (and the engine
// configuration's idle work does while no engine runs), so MIDI is exchanged once per chunk without the
// audio thread ever touching a socket. Any thread may post them.
#pragma once

#include "base/core/Semaphore.h"

extern base::core::Semaphore senderThreadSemaphore;
extern base::core::Semaphore receiverThreadSemaphore;

// Posts senderThreadSemaphore, then receiverThreadSemaphore. Real-time safe (two sem_post calls).
void wakeUpMidiThreads();
