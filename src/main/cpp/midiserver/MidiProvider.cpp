#include "midiserver/MidiProvider.h"

base::core::Semaphore senderThreadSemaphore(0);
base::core::Semaphore receiverThreadSemaphore(0);

void wakeUpMidiThreads() {
    senderThreadSemaphore.release(1);
    receiverThreadSemaphore.release(1);
}
