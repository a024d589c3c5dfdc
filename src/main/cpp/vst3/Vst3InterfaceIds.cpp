/*
 * Defines the 16-byte identifiers by which plug-in and host recognise each other's interfaces,
 * lists them with their names in one table, and converts identifiers to and from hexadecimal text.
 * Vst3Host::queryInterface and createInstance compare incoming identifiers with these constants,
 * mostly by value. The table stores pointers to the constants, not copies, so a reader of
 * getInterfaceIds reaches the very objects the host compares with. Nothing has to be called before
 * the constants or the table can be used. In the text functions toString writes the bytes in
 * stored order and fromString reads them back in the same order.
 */
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <cstdio>

// Constant initialisation: every identifier holds its value before the first dynamic initialiser runs.

namespace Steinberg {

constinit FUID const FObject_iid{};
// The four words are the interface's identity across separately built binaries. A changed digit
// still compiles, but a plug-in and this host would then no longer agree on the interface, and the
// query for it would fail.
constinit FUID const IString_iid = FUID(0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF);
constinit FUID const IStringResult_iid = FUID(0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8);
constinit FUID const IPersistent_iid = FUID(0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829);
constinit FUID const IAttributes_iid = FUID(0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58);
constinit FUID const IAttributes2_iid = FUID(0x1382126A, 0xFECA4871, 0x97D52A45, 0xB042AE99);
// The same value as IUnknown in COM. In Vst3Host::queryInterface it is answered with the
// IHostApplication face.
constinit FUID const FUnknown_iid = FUID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constinit FUID const ICloneable_iid = FUID(0xD45406B9, 0x3A2D4443, 0x9DAD9BA9, 0x85A1454B);
constinit FUID const IDependent_iid = FUID(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E);
constinit FUID const IUpdateHandler_iid = FUID(0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37);
constinit FUID const IBStream_iid = FUID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constinit FUID const ISizeableStream_iid = FUID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
constinit FUID const IPluginBase_iid = FUID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constinit FUID const IPlugView_iid = FUID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
// Answered by Vst3Host itself, which is the frame given to the editor's view; the view's size
// requests arrive at its resizeView.
constinit FUID const IPlugFrame_iid = FUID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
constinit FUID const IPluginFactory_iid = FUID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constinit FUID const IPluginFactory2_iid = FUID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constinit FUID const IPluginFactory3_iid = FUID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constinit FUID const IPlugViewContentScaleSupport_iid = FUID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

namespace Linux {
// This and the timer handler below are implemented on the plug-in's side. The host receives such
// objects as arguments of registerEventHandler and registerTimer and does not answer these two
// identifiers in its own queryInterface.
constinit FUID const IEventHandler_iid = FUID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
constinit FUID const ITimerHandler_iid = FUID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
// Vst3Host answers this from its one shared queryInterface, so a plug-in reaches the run loop from
// whichever face of the host it holds, the editor's frame included.
constinit FUID const IRunLoop_iid = FUID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
} // namespace Linux

namespace Vst {
constinit FUID const IComponent_iid = FUID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constinit FUID const IAudioProcessor_iid = FUID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constinit FUID const IUnitData_iid = FUID(0x6C389611, 0xD391455D, 0xB870B833, 0x94A0EFDD);
constinit FUID const IProgramListData_iid = FUID(0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF);
constinit FUID const IEditController_iid = FUID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constinit FUID const IUnitInfo_iid = FUID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
constinit FUID const IConnectionPoint_iid = FUID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
// The base handler and its two extensions, IComponentHandler2 and IComponentHandler3, have
// unrelated values and are queried separately. Vst3Host answers all three with different faces of
// the same object.
constinit FUID const IComponentHandler_iid = FUID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constinit FUID const IUnitHandler_iid = FUID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
constinit FUID const IParamValueQueue_iid = FUID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constinit FUID const IParameterChanges_iid = FUID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constinit FUID const IEventList_iid = FUID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
// Vst3Host::createInstance expects this value twice, as the class and as the interface, before it
// makes a message.
constinit FUID const IMessage_iid = FUID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
constinit FUID const IHostApplication_iid = FUID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
// Here the address of the object counts as well as its value. Vst3Host::queryInterface compares
// the incoming pointer with this constant's data() to give out its own attribute list, so there
// must be one definition in the program, and code that wants that list must pass this object and
// not a copy. createInstance compares by value, and a plug-in's own copy works there.
constinit FUID const IAttributeList_iid = FUID(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
constinit FUID const IMidiMapping_iid = FUID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constinit FUID const IParameterFinder_iid = FUID(0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383);
constinit FUID const IComponentHandler2_iid = FUID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
constinit FUID const IEditController2_iid = FUID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
constinit FUID const IAudioPresentationLatency_iid = FUID(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
constinit FUID const IVst3ToVst2Wrapper_iid = FUID(0x29633AEC, 0x1D1C47E2, 0xBB85B97B, 0xD36EAC61);
constinit FUID const IVst3ToAUWrapper_iid = FUID(0xA3B8C6C5, 0xC0954688, 0xB0916F0B, 0xB697AA44);
constinit FUID const INoteExpressionController_iid = FUID(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);
constinit FUID const IKeyswitchController_iid = FUID(0x1F2F76D3, 0xBFFB4B96, 0xB99527A5, 0x5EBCCEF4);
constinit FUID const IContextMenuTarget_iid = FUID(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);
constinit FUID const IContextMenu_iid = FUID(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);
constinit FUID const IComponentHandler3_iid = FUID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
constinit FUID const IEditControllerHostEditing_iid = FUID(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);
constinit FUID const IXmlRepresentationController_iid = FUID(0xA81A0471, 0x48C34DC4, 0xAC30C9E1, 0x3C8393D5);
constinit FUID const IInterAppAudioHost_iid = FUID(0x0CE5743D, 0x68DF415E, 0xAE285BD4, 0xE2CDC8FD);
constinit FUID const IInterAppAudioConnectionNotification_iid = FUID(0x6020C72D, 0x5FC24AA1, 0xB0950DB5, 0xD7D6D5CF);
constinit FUID const IInterAppAudioPresetManager_iid = FUID(0xADE6FCC4, 0x46C94E1D, 0xB3B49A80, 0xC93FEFDD);
constinit FUID const IStreamAttributes_iid = FUID(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
constinit FUID const IPrefetchableSupport_iid = FUID(0x8AE54FDA, 0xE93046B9, 0xA28555BC, 0xDC98E21E);
constinit FUID const IUnitHandler2_iid = FUID(0xF89F8CDF, 0x699E4BA5, 0x96AAC9A4, 0x81452B01);
constinit FUID const IAutomationState_iid = FUID(0xB4E8287F, 0x1BB346AA, 0x83A46667, 0x68937BAB);
constinit FUID const IComponentHandlerBusActivation_iid = FUID(0x067D02C1, 0x5B4E274D, 0xA92D90FD, 0x6EAF7240);
constinit FUID const IVst3ToAAXWrapper_iid = FUID(0x6D319DC6, 0x60C56242, 0xB32C951B, 0x93BEF4C6);
constinit FUID const INoteExpressionPhysicalUIMapping_iid = FUID(0xB03078FF, 0x94D24AC8, 0x90CCD303, 0xD4133324);
namespace ChannelContext {
constinit FUID const IInfoListener_iid = FUID(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);
} // namespace ChannelContext
} // namespace Vst

} // namespace Steinberg

// The same value as the standard's content-scale interface, which took over this extension.
namespace Presonus {
// Kept as a second object with its own name, so code written against either interface has its
// identifier. A comparison by value cannot tell the two apart.
constinit Steinberg::FUID const IPlugInViewScaling_iid =
    Steinberg::FUID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
} // namespace Presonus

namespace Waves::Vst3 {
constinit Steinberg::FUID const IRecordListener_iid = Steinberg::FUID(0xCFCB7A3F, 0xA2CE4E79, 0xB17CA6F2, 0x59BFA939);
constinit Steinberg::FUID const IAudioInterfaceListener_iid =
    Steinberg::FUID(0x9EEA720F, 0xC52D4448, 0x89A8EEC1, 0xD266D041);
} // namespace Waves::Vst3

namespace Quenda::Vst3 {
constinit Steinberg::FUID const IPresetFileLoading_iid =
    Steinberg::FUID(0x4CC80877, 0x47B04A83, 0x85A71AD4, 0x9DDE6F72);
constinit Steinberg::FUID const IPresetContainerFileLoading_iid =
    Steinberg::FUID(0x8B4BC7F6, 0xC3AA493F, 0x872DA5B4, 0xD779DAEB);
// Compared by value in Vst3Host::queryInterface, which then gives out the face whose calls are
// forwarded to the instance as remote-control pages. A plug-in has to carry the same 16 bytes to
// get it.
constinit Steinberg::FUID const IRemoteControlsListener_iid =
    Steinberg::FUID(0xBDEF00AE, 0x67534146, 0xB1587E9B, 0x13ABC96B);
} // namespace Quenda::Vst3

namespace vst3 {

namespace {

// Pairs each identifier defined above with its qualified name, 68 entries in all. The order
// differs from that of the definitions, and FUnknown comes after the Vst group, so an entry should
// be found by name or value and not by a fixed position. One value occurs twice: a search by value
// from the start meets IPlugViewContentScaleSupport before IPlugInViewScaling. A new identifier
// needs a line here too, as nothing ties the table to the definitions.
constexpr InterfaceId INTERFACE_IDS[] = {
    {"Steinberg::FObject", &Steinberg::FObject_iid},
    {"Steinberg::IString", &Steinberg::IString_iid},
    {"Steinberg::IStringResult", &Steinberg::IStringResult_iid},
    {"Steinberg::IPersistent", &Steinberg::IPersistent_iid},
    {"Steinberg::IAttributes", &Steinberg::IAttributes_iid},
    {"Steinberg::IAttributes2", &Steinberg::IAttributes2_iid},
    {"Steinberg::Vst::IComponent", &Steinberg::Vst::IComponent_iid},
    {"Steinberg::Vst::IAudioProcessor", &Steinberg::Vst::IAudioProcessor_iid},
    {"Steinberg::Vst::IUnitData", &Steinberg::Vst::IUnitData_iid},
    {"Steinberg::Vst::IProgramListData", &Steinberg::Vst::IProgramListData_iid},
    {"Steinberg::Vst::IEditController", &Steinberg::Vst::IEditController_iid},
    {"Steinberg::Vst::IUnitInfo", &Steinberg::Vst::IUnitInfo_iid},
    {"Steinberg::Vst::IConnectionPoint", &Steinberg::Vst::IConnectionPoint_iid},
    {"Steinberg::Vst::IComponentHandler", &Steinberg::Vst::IComponentHandler_iid},
    {"Steinberg::Vst::IUnitHandler", &Steinberg::Vst::IUnitHandler_iid},
    {"Steinberg::Vst::IParamValueQueue", &Steinberg::Vst::IParamValueQueue_iid},
    {"Steinberg::Vst::IParameterChanges", &Steinberg::Vst::IParameterChanges_iid},
    {"Steinberg::Vst::IEventList", &Steinberg::Vst::IEventList_iid},
    {"Steinberg::Vst::IMessage", &Steinberg::Vst::IMessage_iid},
    {"Steinberg::Vst::IHostApplication", &Steinberg::Vst::IHostApplication_iid},
    {"Steinberg::Vst::IAttributeList", &Steinberg::Vst::IAttributeList_iid},
    {"Steinberg::Vst::IMidiMapping", &Steinberg::Vst::IMidiMapping_iid},
    {"Steinberg::Vst::IParameterFinder", &Steinberg::Vst::IParameterFinder_iid},
    {"Steinberg::Vst::IComponentHandler2", &Steinberg::Vst::IComponentHandler2_iid},
    {"Steinberg::Vst::IEditController2", &Steinberg::Vst::IEditController2_iid},
    {"Steinberg::Vst::IAudioPresentationLatency", &Steinberg::Vst::IAudioPresentationLatency_iid},
    {"Steinberg::Vst::IVst3ToVst2Wrapper", &Steinberg::Vst::IVst3ToVst2Wrapper_iid},
    {"Steinberg::Vst::IVst3ToAUWrapper", &Steinberg::Vst::IVst3ToAUWrapper_iid},
    {"Steinberg::Vst::INoteExpressionController", &Steinberg::Vst::INoteExpressionController_iid},
    {"Steinberg::Vst::IKeyswitchController", &Steinberg::Vst::IKeyswitchController_iid},
    {"Steinberg::Vst::IContextMenuTarget", &Steinberg::Vst::IContextMenuTarget_iid},
    {"Steinberg::Vst::IContextMenu", &Steinberg::Vst::IContextMenu_iid},
    {"Steinberg::Vst::IComponentHandler3", &Steinberg::Vst::IComponentHandler3_iid},
    {"Steinberg::Vst::IEditControllerHostEditing", &Steinberg::Vst::IEditControllerHostEditing_iid},
    {"Steinberg::Vst::IXmlRepresentationController", &Steinberg::Vst::IXmlRepresentationController_iid},
    {"Steinberg::Vst::IInterAppAudioHost", &Steinberg::Vst::IInterAppAudioHost_iid},
    {"Steinberg::Vst::IInterAppAudioConnectionNotification", &Steinberg::Vst::IInterAppAudioConnectionNotification_iid},
    {"Steinberg::Vst::IInterAppAudioPresetManager", &Steinberg::Vst::IInterAppAudioPresetManager_iid},
    {"Steinberg::Vst::IStreamAttributes", &Steinberg::Vst::IStreamAttributes_iid},
    {"Steinberg::Vst::ChannelContext::IInfoListener", &Steinberg::Vst::ChannelContext::IInfoListener_iid},
    {"Steinberg::Vst::IPrefetchableSupport", &Steinberg::Vst::IPrefetchableSupport_iid},
    {"Steinberg::Vst::IUnitHandler2", &Steinberg::Vst::IUnitHandler2_iid},
    {"Steinberg::Vst::IAutomationState", &Steinberg::Vst::IAutomationState_iid},
    {"Steinberg::Vst::IComponentHandlerBusActivation", &Steinberg::Vst::IComponentHandlerBusActivation_iid},
    {"Steinberg::Vst::IVst3ToAAXWrapper", &Steinberg::Vst::IVst3ToAAXWrapper_iid},
    {"Steinberg::Vst::INoteExpressionPhysicalUIMapping", &Steinberg::Vst::INoteExpressionPhysicalUIMapping_iid},
    {"Steinberg::FUnknown", &Steinberg::FUnknown_iid},
    {"Steinberg::ICloneable", &Steinberg::ICloneable_iid},
    {"Steinberg::IDependent", &Steinberg::IDependent_iid},
    {"Steinberg::IUpdateHandler", &Steinberg::IUpdateHandler_iid},
    {"Steinberg::IBStream", &Steinberg::IBStream_iid},
    {"Steinberg::ISizeableStream", &Steinberg::ISizeableStream_iid},
    {"Steinberg::IPluginBase", &Steinberg::IPluginBase_iid},
    {"Steinberg::IPlugView", &Steinberg::IPlugView_iid},
    {"Steinberg::IPlugFrame", &Steinberg::IPlugFrame_iid},
    {"Steinberg::IPluginFactory", &Steinberg::IPluginFactory_iid},
    {"Steinberg::IPluginFactory2", &Steinberg::IPluginFactory2_iid},
    {"Steinberg::IPluginFactory3", &Steinberg::IPluginFactory3_iid},
    {"Steinberg::Linux::IEventHandler", &Steinberg::Linux::IEventHandler_iid},
    {"Steinberg::Linux::ITimerHandler", &Steinberg::Linux::ITimerHandler_iid},
    {"Steinberg::Linux::IRunLoop", &Steinberg::Linux::IRunLoop_iid},
    {"Steinberg::IPlugViewContentScaleSupport", &Steinberg::IPlugViewContentScaleSupport_iid},
    {"Presonus::IPlugInViewScaling", &Presonus::IPlugInViewScaling_iid},
    {"Waves::Vst3::IRecordListener", &Waves::Vst3::IRecordListener_iid},
    {"Waves::Vst3::IAudioInterfaceListener", &Waves::Vst3::IAudioInterfaceListener_iid},
    {"Quenda::Vst3::IPresetFileLoading", &Quenda::Vst3::IPresetFileLoading_iid},
    {"Quenda::Vst3::IPresetContainerFileLoading", &Quenda::Vst3::IPresetContainerFileLoading_iid},
    {"Quenda::Vst3::IRemoteControlsListener", &Quenda::Vst3::IRemoteControlsListener_iid},
};

} // namespace

// Hands out the table itself, which has static storage: the caller must not free it, and the
// pointer stays valid for the whole run. The length comes back through count because the table has
// no end marker.
InterfaceId const* getInterfaceIds(int& count) noexcept {
    // Derived from the array's size, so it follows when entries are added or removed; at present
    // it is 68.
    count = static_cast<int>(sizeof INTERFACE_IDS / sizeof INTERFACE_IDS[0]);
    return INTERFACE_IDS;
}

// Returns the number of table entries and changes nothing, so it may be called at any time and
// repeatedly. The identifiers do not depend on it, being constant initialised.
int initVst3InterfaceIds() noexcept {
    int count = 0;
    getInterfaceIds(count);
    return count;
}

} // namespace vst3

namespace Steinberg {

// Turns 16 raw bytes into 32 upper-case hexadecimal digits, without braces or dashes. The pointer
// must lead to at least 16 readable bytes; they are not a zero-terminated string, and a zero byte
// is written as 00 like any other.
std::string FUID::toString(char const* tuid) {
    std::string text;
    text.reserve(32);
    for (int i = 0; i < 16; ++i) {
        // Two digits and the closing zero that snprintf writes.
        char digits[3];
        // The step through unsigned char matters where char is signed. The byte F9 would otherwise
        // widen to FFFFFFF9, and the small buffer would keep its first two digits, FF, instead of
        // F9.
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<unsigned char>(tuid[i])));
        text += digits;
    }
    return text;
}

std::string FUID::toString() const {
    return toString(mData);
}

// Accepts exactly 32 hexadecimal digits in either case and nothing else: no braces, dashes, spaces
// or trailing text. It returns false for null or malformed input and then leaves the identifier as
// it was. Text made by toString gives the same 16 bytes back.
bool FUID::fromString(char const* text) noexcept {
    if (text == nullptr)
        return false;
    // Gives the value of one hexadecimal digit, such as 11 for B and 15 for f, or -1 for any other
    // character. The -1 lies outside the range of digits, so it cannot be mistaken for a value.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    // Collected apart from mData, so that an error in a late digit does not leave a half-written
    // identifier.
    char bytes[16];
    for (int i = 0; i < 16; ++i) {
        // Tests the two characters in order and stops at the first zero, so a short text is never
        // read beyond its end. With 31 digits the last round finds the zero in second place and
        // fails.
        if (text[2 * i] == 0 || text[2 * i + 1] == 0)
            return false;
        int high = digit(text[2 * i]);
        int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit of a pair is the high half: 7A becomes 7 * 16 + 10 = 122, and F9 becomes
        // 15 * 16 + 9 = 249, stored as the char with the same bits.
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    // Index 32 may be read because the loop found 32 characters other than zero before it.
    // Anything but the end of the text here means the input is too long.
    if (text[32] != 0)
        return false;
    // Reached only after the whole text has passed, which makes this the one place where the
    // identifier changes.
    for (int i = 0; i < 16; ++i)
        mData[i] = bytes[i];
    return true;
}

} // namespace Steinberg
