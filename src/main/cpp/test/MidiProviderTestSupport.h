// Stand-ins for the MIDI provider tests: port objects that record what the sender thread does with
// them and byte helpers for the little-endian wire format; the reset of the provider's process-wide
// tables and queues between tests is in MidiProviderState.h.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/TextEncoding.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/midiserver/AlsaRawMidiApi.h"
#include "src/main/cpp/midiserver/AlsaRawMidiInput.h"
#include "src/main/cpp/midiserver/DummyMidiPorts.h"
#include "src/main/cpp/midiserver/LiveNoteQueues.h"
#include "src/main/cpp/midiserver/MidiEventExpression.h"
#include "src/main/cpp/midiserver/MidiInput.h"
#include "src/main/cpp/midiserver/MidiInputDispatcher.h"
#include "src/main/cpp/midiserver/MidiOutput.h"
#include "src/main/cpp/midiserver/MidiOutputQueue.h"
#include "src/main/cpp/midiserver/MidiProvider.h"
#include "src/main/cpp/midiserver/MidiProviderConnection.h"
#include "src/main/cpp/midiserver/MidiProviderConnectionReaderThread.h"
#include "src/main/cpp/midiserver/MidiProviderMessage.h"
#include "src/main/cpp/midiserver/MidiProviderProtocol.h"
#include "src/main/cpp/test/MidiProviderState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace midi_test {

using Bytes = std::vector<uint8_t>;

inline void appendInt32(Bytes& bytes, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(v >> shift));
}

// Builds wire bytes: int32 values little-endian, raw bytes and ASCII strings with their count.
class Wire {
public:
    Wire& byte(int value) {
        mBytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Wire& bytes(std::initializer_list<int> values) {
        for (int v : values)
            byte(v);
        return *this;
    }
    Wire& repeat(int value, int count) {
        for (int i = 0; i < count; ++i)
            byte(value);
        return *this;
    }
    Wire& int32(int64_t value) {
        appendInt32(mBytes, static_cast<int32_t>(value));
        return *this;
    }
    Wire& add(Bytes const& more) {
        mBytes.insert(mBytes.end(), more.begin(), more.end());
        return *this;
    }
    Wire& float32(float value) { return int32(__builtin_bit_cast(int32_t, value)); }
    Wire& ascii(char const* text) {
        std::string s(text);
        int32(static_cast<int32_t>(s.size()));
        for (char c : s)
            byte(static_cast<unsigned char>(c));
        return *this;
    }
    Bytes const& get() const { return mBytes; }
    operator Bytes const&() const { return mBytes; }

private:
    Bytes mBytes;
};

// And(Equals(BitAnd(Status, 0xF0), 0xB0), Equals(Data1, 7)) as the application serialises it: the
// direct-input expression of controller 7 on any channel.
inline Bytes controllerSevenTree() {
    return Wire()
        .int32(0)
        .int32(3)
        .int32(9)
        .int32(23)
        .int32(21)
        .int32(0xF0)
        .int32(21)
        .int32(0xB0)
        .int32(3)
        .int32(24)
        .int32(21)
        .int32(7);
}

// Reads one expression tree from the wire bytes as the provider's reader does (little-endian) and checks
// that it used them all.
inline MidiSystem::MidiEventExpressionRef readTree(Bytes const& bytes) {
    base::core::SmartPtr<base::core::InputStream> in(
        new base::core::DelegatingInputStream(new base::core::MemoryInputStream(bytes.data(), bytes.size()),
                                              base::core::TextEncoding::getUTF8(), base::core::LITTLE));
    MidiSystem::MidiEventExpressionRef tree = MidiSystem::MidiEventExpression::read(in.get());
    EXPECT_EQ(in->numBytesAvailable(), 0u) << "bytes left after the tree";
    return tree;
}

// Performs every application message in `bytes` on the calling thread, as the provider's reader does;
// the stream must end exactly after the last one.
inline void performMessages(MidiProviderConnection& connection, Bytes const& bytes) {
    base::core::SmartPtr<base::core::InputStream> in(new base::core::MemoryInputStream(bytes.data(), bytes.size()));
    base::core::SmartPtr<MidiProviderConnectionReaderThread> reader(
        new MidiProviderConnectionReaderThread(&connection, in.get(), nullptr));
    auto* memory = static_cast<base::core::MemoryInputStream*>(in.get());
    while (!memory->isEndOfStream())
        reader->readMessage();
    EXPECT_EQ(memory->getPosition(), bytes.size());
}

// The message the writer loop sends for a receiver record; the record is released and deleted.
inline Bytes writeAndDeleteReceived(MidiProviderMessage* record) {
    Bytes written;
    base::core::VectorOutputStream out(&written, base::core::LITTLE);
    out.allocatedOnStack();
    midi_provider_protocol::writeReceivedMidi(&out, *record);
    record->releaseData();
    delete record;
    return written;
}

// Polls the condition, bounded only to end a hung test.
inline bool waitUntil(std::function<bool()> const& condition) {
    return testsupport::eventually(condition, std::chrono::milliseconds(1));
}

inline std::string hex(Bytes const& bytes) {
    std::string text;
    char pair[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02x" : "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// What the sender thread did with a port object, one line per call.
class CallLog {
public:
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(std::move(call));
    }
    std::vector<std::string> get() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
};

class FakeInput : public MidiSystem::MidiInput {
public:
    explicit FakeInput(int32_t port = 0) : MidiInput(base::core::String("fake in"), nullptr, port) {}
    bool open() override {
        mOpen = true;
        log.add("open");
        return true;
    }
    void close() override {
        mOpen = false;
        log.add("close");
    }
    bool isOpen() override { return mOpen; }
    void wasClosed() override { mOpen = false; }

    CallLog log;

private:
    std::atomic<bool> mOpen{false};
};

class FakeOutput : public MidiSystem::MidiOutput {
public:
    FakeOutput() : MidiOutput(base::core::String("fake out"), nullptr) {}
    bool open() override {
        mOpen = true;
        log.add("open");
        return true;
    }
    void close() override {
        mOpen = false;
        log.add("close");
    }
    bool isOpen() override { return mOpen; }
    void sendShortMessage(int32_t message, int64_t time) override {
        char text[64];
        std::snprintf(text, sizeof text, "short %06x at %lld", static_cast<unsigned>(message),
                      static_cast<long long>(time));
        log.add(text);
    }
    void sendSysexMessage(uint8_t* data, int32_t length, int64_t time) override {
        Bytes bytes(data, data + length);
        bool terminated = data[length] == 0;
        base::core::TemporaryAllocator::release(static_cast<unsigned long>(length) + 1, data);
        log.add("sysex " + hex(bytes) + (terminated ? "" : " unterminated") + " at " + std::to_string(time));
    }
    void flush() override {}
    bool hasRealtimeSystemSequencer() override { return true; }
    void wasClosed() override { mOpen = false; }

    CallLog log;

private:
    std::atomic<bool> mOpen{false};
};


struct SenderRecord {
    int32_t type;
    int32_t port;
    int32_t value;
    Bytes data;
    int64_t time;
    bool operator==(SenderRecord const&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, SenderRecord const& record) {
    return out << "{kind " << record.type << ", port " << record.port << ", value " << record.value << ", data ["
               << hex(record.data) << "], time " << record.time << "}";
}

// Takes every record off the sender queue.
inline std::vector<SenderRecord> takeSenderRecords() {
    std::vector<SenderRecord> records;
    void* entry;
    while (MIDI_SENDER_QUEUE.tryPop(entry)) {
        auto* record = static_cast<MidiProviderMessage*>(entry);
        Bytes data;
        if (record->data) {
            data.assign(record->data, record->data + record->length);
            EXPECT_EQ(record->data[record->length], 0) << "payload without its zero byte";
        }
        records.push_back({record->type, record->port, record->value, data, record->time});
        record->releaseData();
        delete record;
    }
    return records;
}

} // namespace midi_test
