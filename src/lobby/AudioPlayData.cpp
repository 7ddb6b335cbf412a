/*
 * The constructors, move operations and destructor are defined here because unique_ptr needs the
 * complete AudioSource type to delete it.
 */
#include "lobby/AudioPlayData.h"

#include "engine/audio/AudioSource.h"

AudioPlayData::AudioPlayData() = default;
AudioPlayData::AudioPlayData(std::unique_ptr<engine::AudioSource> source) : audioSrc(std::move(source)) {}
AudioPlayData::AudioPlayData(AudioPlayData&&) noexcept = default;
AudioPlayData& AudioPlayData::operator=(AudioPlayData&&) noexcept = default;
AudioPlayData::~AudioPlayData() = default;
