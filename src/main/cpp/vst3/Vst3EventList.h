// The host's event list: the note events of one process call, in the order added. Audio thread of its
// instance; the plug-in may call it only during its process call.
#pragma once

#include "src/main/cpp/vst3/Vst3ProcessInterfaces.h"

#include <atomic>
#include <vector>

class Vst3EventList : public Steinberg::Vst::IEventList {
public:
    Vst3EventList() = default;
    virtual ~Vst3EventList() = default;

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    // Deletes the list at 0.
    Steinberg::uint32 release() override;

    Steinberg::int32 getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    // kResultFalse, `e` untouched, outside 0 <= index < count.
    Steinberg::tresult getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    // Keeps a copy; the list grows without limit.
    Steinberg::tresult addEvent(Steinberg::Vst::Event& e) override;
    // Keeps the room: the process call clears its lists every block.
    void clear() noexcept { mEvents.clear(); }
    void reserve(size_t count) { mEvents.reserve(count); }
    Steinberg::Vst::Event const* data() const noexcept { return mEvents.data(); }

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    std::vector<Steinberg::Vst::Event> mEvents;
};
