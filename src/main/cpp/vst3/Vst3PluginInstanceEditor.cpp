// Vst3PluginInstance: the editor view's sizes, keys, wheel, scale factor and attachment to the editor
// window. Main thread of the plug-in host.
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/PluginWindow.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include <cstdint>

using base::core::String;
using base::core::StringBuilder;
using namespace Steinberg;

namespace {

constexpr int MINIMUM_VIEW_SIZE = 10;
constexpr int MAXIMUM_VIEW_SIZE = 16000;
constexpr int16 SHIFT_KEY = 1 << 0;
constexpr int16 ALTERNATE_KEY = 1 << 1;
constexpr int16 COMMAND_KEY = 1 << 2;
constexpr char const* X11_EMBED_WINDOW_ID = "X11EmbedWindowID";

} // namespace

void Vst3PluginInstance::beforeOpeningGui() {
    createView();
}

void Vst3PluginInstance::setScalingFactor(double factor) {
    if (mContentScaleSupport != nullptr)
        (void)mContentScaleSupport->setContentScaleFactor(static_cast<float>(factor));
    else if (mViewScaling != nullptr)
        (void)mViewScaling->setContentScaleFactor(static_cast<float>(factor));
}

tresult Vst3PluginInstance::attachView() {
    PluginWindow* window = getWindow();
    if (mView == nullptr || window == nullptr)
        return kResultFalse;
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window->getWindowHandle()));
    return mView->attached(parent, X11_EMBED_WINDOW_ID);
}

void Vst3PluginInstance::attachPluginWindow() {
    (void)logUnexpected(attachView(), "Vst3PluginInstance::attachPluginWindow");
}

bool Vst3PluginInstance::getPluginSize(PluginSize& size) {
    size.width = 0;
    if (mView == nullptr)
        return false;
    ViewRect rect{};
    if (logUnexpected(mView->getSize(&rect), "Vst3PluginInstance::getPluginSize") != kResultOk)
        return false;
    int const width = rect.getWidth();
    int const height = rect.getHeight();
    if (width < MINIMUM_VIEW_SIZE || width > MAXIMUM_VIEW_SIZE || height < MINIMUM_VIEW_SIZE ||
        height > MAXIMUM_VIEW_SIZE) {
        base::core::getError()->writeLine(String(StringBuilder("IPlugView::getSize returned invalid size: ") +
                                                 String::fromInt(width) + ", " + String::fromInt(height)));
        return false;
    }
    size.width = width;
    size.height = height;
    return true;
}

bool Vst3PluginInstance::resizePlugin(int width, int height) {
    if (mView == nullptr)
        return false;
    ViewRect rect{0, 0, width, height};
    return logUnexpected(mView->onSize(&rect), "Vst3PluginInstance::resizePlugin") == kResultOk;
}

void Vst3PluginInstance::userResizedWindow(int width, int height) {
    if (mView == nullptr)
        return;
    ViewRect rect{0, 0, width, height};
    (void)mView->onSize(&rect);
}

bool Vst3PluginInstance::validateViewSize(PluginSize* size) {
    if (mView == nullptr || size == nullptr)
        return false;
    ViewRect rect{0, 0, size->width, size->height};
    tresult const checked = mView->checkSizeConstraint(&rect);
    if (mView->canResize() == kResultFalse || checked != kResultOk)
        (void)mView->getSize(&rect);
    size->width = rect.getWidth();
    size->height = rect.getHeight();
    return true;
}

bool Vst3PluginInstance::checkGUISizeConstraints(int& width, int& height) {
    if (mView == nullptr)
        return false;
    ViewRect rect{0, 0, width, height};
    if (mView->checkSizeConstraint(&rect) != kResultOk)
        return false;
    width = rect.right;
    height = rect.bottom;
    return true;
}

bool Vst3PluginInstance::canResizeGUI() {
    return mView != nullptr && mView->canResize() == kResultTrue;
}

int16 Vst3PluginInstance::toKeyModifiers(short modifiers) noexcept {
    int16 result = 0;
    if ((modifiers & (1 << 0)) != 0)
        result |= SHIFT_KEY;
    if ((modifiers & (1 << 3)) != 0)
        result |= ALTERNATE_KEY;
    if ((modifiers & (1 << 1)) != 0)
        result |= COMMAND_KEY;
    return result;
}

bool Vst3PluginInstance::sendKeyDown(base::core::Char key, short keyCode, short modifiers) {
    return mView != nullptr &&
           mView->onKeyDown(static_cast<char16>(key.getValue()), keyCode, toKeyModifiers(modifiers)) == kResultTrue;
}

bool Vst3PluginInstance::sendKeyUp(base::core::Char key, short keyCode, short modifiers) {
    return mView != nullptr &&
           mView->onKeyUp(static_cast<char16>(key.getValue()), keyCode, toKeyModifiers(modifiers)) == kResultTrue;
}

void Vst3PluginInstance::onKeyDown(base::core::Char key, short keyCode, short modifiers) {
    (void)sendKeyDown(key, keyCode, modifiers);
}

void Vst3PluginInstance::onKeyUp(base::core::Char key, short keyCode, short modifiers) {
    (void)sendKeyUp(key, keyCode, modifiers);
}

void Vst3PluginInstance::onScrollWheel(float distance) {
    if (mView != nullptr)
        (void)mView->onWheel(distance);
}
