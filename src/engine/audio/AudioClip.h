#pragma once
// A loaded sound: its name, its length and the backend's decoded data. Clips are shared:
// a voice that plays a clip keeps it alive until the voice ends.

#include <memory>
#include <string>

namespace engine {

class AudioClip {
public:
    // `data` is owned by the backend that made the clip (nullptr for the null backend).
    AudioClip(std::string name, double lengthSeconds, std::shared_ptr<void> data = nullptr)
        : name_(std::move(name)), length_(lengthSeconds), data_(std::move(data)) {}

    const std::string& name() const { return name_; }
    // Length in seconds of one pass.
    double length() const { return length_; }
    void* data() const { return data_.get(); }

private:
    std::string name_;
    double length_;
    std::shared_ptr<void> data_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
