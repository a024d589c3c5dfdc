#include "src/main/model-cpp/preferences/AudioPreferences.h"

#include "src/main/model-cpp/preferences/AudioHostApiLoading.h"

namespace mvr::preferences {

void AudioPreferences::doSetSelectedAudioHostApi(AudioHostApi* selectedAudioHostApi) {
    AudioPreferencesBase::doSetSelectedAudioHostApi(selectedAudioHostApi);
    // Also for an unchanged selection: a host API that failed to load is retried this way.
    for (pindra::core::ModelObject* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (auto* loading = dynamic_cast<AudioHostApiLoading*>(ancestor)) {
            if (!loading->hasOpenAudioDevice())
                loading->loadAudioHostApi();
            return;
        }
    }
}

} // namespace mvr::preferences
