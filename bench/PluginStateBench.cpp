// A plug-in instance's whole state as it crosses the pipe from a plug-in host process: a
// PluginInstanceState of 5,000 parameters (value, display text and metadata each) and a full 16 x 128
// key-name table, written through our little-endian byte-vector stream and read back into records,
// against the same fields packed and unpacked with msgpack-c (Debian libmsgpack-cxx-dev) into plain
// structs. Both write into a buffer kept between iterations; both read every text into a string of
// their own.
#include "base/core/InputStream.h"
#include "base/core/OutputStream.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

// Both encodings carry the same values, because bigPlainState() is filled through the getters of
// the one state that bigState() builds. The write benchmarks refill a kept buffer and report the
// encoded size as "bytes". The read benchmarks encode once before the timed loop, then build a
// complete new object in each iteration, so allocating and freeing its records is part of their
// time.
constexpr int PARAMETERS = 5000;
constexpr int KEY_NAMES = PluginInstanceState::CHANNEL_COUNT * PluginInstanceState::KEY_COUNT;

std::string parameterName(int i) {
    return "Parameter " + std::to_string(i);
}

// Built on the first call and then shared by the benchmarks, which must leave it unchanged for
// their results to be comparable.
SmartPtr<PluginInstanceState> const& bigState() {
    static SmartPtr<PluginInstanceState> const state = [] {
        SmartPtr<PluginInstanceState> made(new PluginInstanceState);
        for (int i = 0; i < PARAMETERS; ++i) {
            SmartPtr<PluginParameterInfo> info(new PluginParameterInfo(nullptr, i, static_cast<unsigned>(1000 + i)));
            // The texts and flags vary with the index: parameter 35 gets "Parameter 35", "P35" and
            // "Group 3" (35 % 16), and both modulo flags are true because 35 is divisible by 7 and
            // by 5.
            info->setMetadata(String(parameterName(i).c_str()), String(StringBuilder("P") + i),
                              String(StringBuilder("Group ") + i % 16), String("dB"), false, true, i % 7 == 0,
                              i % 5 == 0, 0, 127, 0.5);
            // The division is done in double, so the values rise from 0 to 0.9998; parameter 2500
            // gets 0.5.
            made->addParameterState(new PluginParameterState(i / double(PARAMETERS), String("-6.0 dB"), info.get()));
        }
        for (int i = 0; i < 128; ++i)
            made->addProgram(new Program(String(StringBuilder("Program ") + i)));
        // Every slot gets a name, but the name depends on the key alone, so each text occurs once
        // per channel.
        for (int channel = 0; channel < PluginInstanceState::CHANNEL_COUNT; ++channel) {
            for (int key = 0; key < PluginInstanceState::KEY_COUNT; ++key)
                made->setKeyName(channel, key, String(StringBuilder("Key ") + key));
        }
        made->setSupportsMPE(true);
        return made;
    }();
    return state;
}

void BM_StateWriteOurs(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations write the same content without growing
        // the vector.
        bytes.clear();
        SmartPtr<base::core::VectorOutputStream> out(new base::core::VectorOutputStream(&bytes, base::core::LITTLE));
        bigState()->write(out.get());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_StateWriteOurs)->Unit(benchmark::kMicrosecond);

void BM_StateReadOurs(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    SmartPtr<base::core::VectorOutputStream> out(new base::core::VectorOutputStream(&bytes, base::core::LITTLE));
    bigState()->write(out.get());
    for (auto _ : state) {
        // Reading advances the stream, so each iteration needs a new one to begin at the first
        // byte. Its byte order has to be the one the bytes were written with.
        SmartPtr<base::core::VectorInputStream> in(new base::core::VectorInputStream(&bytes, base::core::LITTLE));
        SmartPtr<PluginInstanceState> read(new PluginInstanceState(in.get()));
        benchmark::DoNotOptimize(read.get());
    }
}
BENCHMARK(BM_StateReadOurs)->Unit(benchmark::kMicrosecond);

// The baseline's own copy of the fields, in the same order.
struct PlainParameter {
    double value;
    std::string text;
    uint32_t id;
    int32_t index;
    std::string name, shortName, group, units;
    bool isReadOnly, isAutomatable, isToggle, isStepped;
    int32_t integerMinimum, integerMaximum;
    double defaultValue;
    // MSGPACK_DEFINE packs the members as an array in the order listed here, without their names.
    // Writer and reader share this list, and a member left out of it would be neither packed nor
    // restored.
    MSGPACK_DEFINE(value, text, id, index, name, shortName, group, units, isReadOnly, isAutomatable, isToggle,
                   isStepped, integerMinimum, integerMaximum, defaultValue);
};

struct PlainState {
    std::vector<PlainParameter> parameters;
    std::vector<std::string> programs;
    bool hasKeyNames = false;
    std::vector<std::string> keyNames;
    bool supportsMPE = false;
    bool supportsNoteExpressions = false;
    // Nests the parameters: each element of the first array is packed by PlainParameter's own
    // list.
    MSGPACK_DEFINE(parameters, programs, hasKeyNames, keyNames, supportsMPE, supportsNoteExpressions);
};

PlainState const& bigPlainState() {
    static PlainState const plain = [] {
        PlainState made;
        for (auto const& s : bigState()->getParameterStates()) {
            PluginParameterInfo const* p = s->getInfo();
            // The braces fill the members in declaration order, with the id before the index. The
            // four names and the four flags have the same types among themselves, so a swapped
            // pair would still compile and end up in the wrong member.
            made.parameters.push_back({s->getValue(), s->getText().getStdString(), p->getId(), p->getIndex(),
                                       p->getName().getStdString(), p->getShortName().getStdString(),
                                       p->getGroup().getStdString(), p->getUnits().getStdString(), p->isReadOnly(),
                                       p->isAutomatable(), p->isToggle(), p->isStepped(), p->getIntegerMinimum(),
                                       p->getIntegerMaximum(), p->getDefaultValue()});
        }
        for (auto const& program : bigState()->getPrograms())
            made.programs.push_back(program->getName().getStdString());
        made.hasKeyNames = true;
        // Flattens the table channel by channel: entry 300 is channel 2, key 44. The literal 128
        // has to agree with KEY_COUNT, which KEY_NAMES is computed from.
        for (int i = 0; i < KEY_NAMES; ++i)
            made.keyNames.push_back(bigState()->getKeyName(i / 128, i % 128).getStdString());
        // supportsNoteExpressions keeps its default of false, as bigState() sets only the MPE
        // flag.
        made.supportsMPE = true;
        return made;
    }();
    return plain;
}

void BM_StatePackMsgpack(benchmark::State& state) {
    msgpack::sbuffer buffer;
    for (auto _ : state) {
        // Resets the size but keeps the allocation, as the vector does in BM_StateWriteOurs.
        buffer.clear();
        msgpack::pack(buffer, bigPlainState());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_StatePackMsgpack)->Unit(benchmark::kMicrosecond);

void BM_StateUnpackMsgpack(benchmark::State& state) {
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, bigPlainState());
    for (auto _ : state) {
        // Unpacking takes two steps, both timed: the bytes become a tree of msgpack objects owned
        // by the handle, and as() then copies that tree into plain structs. The handle has to live
        // until the copy is done.
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        PlainState read = handle.get().as<PlainState>();
        benchmark::DoNotOptimize(read.parameters.data());
    }
}
BENCHMARK(BM_StateUnpackMsgpack)->Unit(benchmark::kMicrosecond);

} // namespace
