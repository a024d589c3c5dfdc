// The byte parser of a MIDI input: turns the raw byte stream of a port, read in pieces of any size,
// into short messages, system-exclusive messages and real-time bytes for a sink with the dispatcher's
// three entry points (onShortMessage, onSysexMessage, onRealtimeMessage). Its state persists across
// reads, so a message may be split anywhere.
//
// Real-time: allocates nothing; runs on the input's reader thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MidiSystem {

class MidiInputParser {
public:
    static constexpr int32_t SYSEX_BUFFER_SIZE = 1024;

    // Every message of these bytes carries `time`.
    template <typename Sink>
    void parse(uint8_t const* bytes, size_t count, int64_t time, Sink& sink);

private:
    static int32_t pack(int32_t status, int32_t data1, int32_t data2) { return status | data1 << 8 | data2 << 16; }

    int32_t mRunningStatus = 0;
    int32_t mData1 = 0;
    int32_t mCounter = 0;
    // Bytes of a song position (0xF2) still to come, possibly in the next read.
    int32_t mSongPositionBytesLeft = 0;
    int32_t mSongPositionData1 = 0;
    uint8_t mSysex[SYSEX_BUFFER_SIZE];
    int32_t mSysexLength = 0;
    // The system-exclusive message in progress did not fit: its bytes are discarded up to its 0xF7.
    bool mSysexOverflow = false;
};

template <typename Sink>
void MidiInputParser::parse(uint8_t const* bytes, size_t count, int64_t time, Sink& sink) {
    for (size_t i = 0; i < count; ++i) {
        int32_t const b = bytes[i];
        if (mSongPositionBytesLeft > 0) {
            // The two bytes after 0xF2 are its data, whatever read they come in.
            if (mSongPositionBytesLeft-- == 2)
                mSongPositionData1 = b;
            else
                sink.onShortMessage(pack(0xF2, mSongPositionData1, b), time);
            continue;
        }
        if (b >= 0x80) {
            switch (b) {
            case 0xF0:
                mRunningStatus = 0xF0;
                mCounter = 1;
                mSysex[0] = 0xF0;
                mSysexLength = 1;
                mSysexOverflow = false;
                break;
            case 0xF7:
                if (mRunningStatus == 0xF0) {
                    if (!mSysexOverflow) {
                        mSysex[mSysexLength++] = 0xF7;
                        sink.onSysexMessage(mSysex, mSysexLength, time);
                    }
                    mRunningStatus = 0;
                } else {
                    mRunningStatus = 0xF7;
                }
                mCounter = 1;
                break;
            case 0xF8:
            case 0xFA:
            case 0xFB:
            case 0xFC:
                sink.onRealtimeMessage(static_cast<uint8_t>(b), time);
                break;
            case 0xF9:
            case 0xFD:
            case 0xFE:
            case 0xFF:
                break;
            case 0xF2:
                mSongPositionBytesLeft = 2;
                mCounter = 1;
                break;
            default:
                mRunningStatus = b;
                mCounter = 1;
                break;
            }
            continue;
        }
        if (mRunningStatus == 0xF0) {
            // Room is kept for the closing 0xF7.
            if (mSysexLength < SYSEX_BUFFER_SIZE - 1)
                mSysex[mSysexLength++] = static_cast<uint8_t>(b);
            else
                mSysexOverflow = true;
            ++mCounter;
        } else if (mRunningStatus < 0x80 || mRunningStatus == 0xF7) {
            // No status to give the byte a meaning (nothing seen yet, or after a system-exclusive end):
            // a message with status 0 would be no MIDI at all.
        } else if ((mRunningStatus & 0xE0) == 0xC0) {
            sink.onShortMessage(pack(mRunningStatus, b, 0), time);
            ++mCounter;
        } else if (mCounter & 1) {
            mData1 = b;
            ++mCounter;
        } else {
            sink.onShortMessage(pack(mRunningStatus, mData1, b), time);
            ++mCounter;
        }
    }
}

} // namespace MidiSystem
