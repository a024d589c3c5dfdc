/*
 * Passes each call to libasound with the open mode fixed at 0, which means blocking, and returns
 * its result unchanged. Only ctlRawmidiInfo and rawmidiOpen do more: the first copies a libasound
 * record into a RawMidiInfo, the second picks the direction.
 */
#include "src/main/cpp/midiserver/AlsaRawMidiLibrary.h"

namespace MidiSystem {

AlsaRawMidiLibrary* AlsaRawMidiLibrary::getSystemLibrary() {
    // Built on the first call, so it is ready even when a static object such as
    // AlsaRawMidiApi::_instance asks for it during start-up.
    static AlsaRawMidiLibrary library;
    return &library;
}

int AlsaRawMidiLibrary::cardNext(int* card) {
    return snd_card_next(card);
}

int AlsaRawMidiLibrary::ctlOpen(snd_ctl_t** ctl, char const* name) {
    return snd_ctl_open(ctl, name, 0);
}

int AlsaRawMidiLibrary::ctlClose(snd_ctl_t* ctl) {
    return snd_ctl_close(ctl);
}

int AlsaRawMidiLibrary::ctlRawmidiNextDevice(snd_ctl_t* ctl, int* device) {
    return snd_ctl_rawmidi_next_device(ctl, device);
}

int AlsaRawMidiLibrary::ctlRawmidiInfo(snd_ctl_t* ctl, int device, int subdevice, bool isInput, RawMidiInfo* info) {
    snd_rawmidi_info_t* record;
    // The record lives on this function's stack and starts zeroed; the three setters select what
    // the request asks about.
    snd_rawmidi_info_alloca(&record);
    snd_rawmidi_info_set_device(record, static_cast<unsigned>(device));
    snd_rawmidi_info_set_subdevice(record, static_cast<unsigned>(subdevice));
    snd_rawmidi_info_set_stream(record, isInput ? SND_RAWMIDI_STREAM_INPUT : SND_RAWMIDI_STREAM_OUTPUT);
    int result = snd_ctl_rawmidi_info(ctl, record);
    info->subdeviceCount = static_cast<int>(snd_rawmidi_info_get_subdevices_count(record));
    // The getters return pointers into the record, so both names are copied into strings before it
    // disappears on return.
    info->name = snd_rawmidi_info_get_name(record);
    info->subdeviceName = snd_rawmidi_info_get_subdevice_name(record);
    return result;
}

int AlsaRawMidiLibrary::rawmidiOpen(snd_rawmidi_t** handle, char const* id, bool isInput) {
    // libasound takes separate input and output handle pointers; the null one leaves that
    // direction unopened.
    return isInput ? snd_rawmidi_open(handle, nullptr, id, 0) : snd_rawmidi_open(nullptr, handle, id, 0);
}

ssize_t AlsaRawMidiLibrary::rawmidiRead(snd_rawmidi_t* handle, void* buffer, size_t size) {
    return snd_rawmidi_read(handle, buffer, size);
}

ssize_t AlsaRawMidiLibrary::rawmidiWrite(snd_rawmidi_t* handle, void const* buffer, size_t size) {
    return snd_rawmidi_write(handle, buffer, size);
}

int AlsaRawMidiLibrary::rawmidiDrain(snd_rawmidi_t* handle) {
    // Blocks until the bytes already written have been sent.
    return snd_rawmidi_drain(handle);
}

int AlsaRawMidiLibrary::rawmidiClose(snd_rawmidi_t* handle) {
    return snd_rawmidi_close(handle);
}

} // namespace MidiSystem
