#include "platform/sections.h"

#include <utility>

#include "posix/named_object.h"

namespace platform {

struct SectionAccess {
    static std::unique_ptr<Section> make(std::unique_ptr<NamedObject> object) {
        auto payload = object->payload();
        std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(payload.data()),
                                      payload.size());
        return std::unique_ptr<Section>(new Section(std::move(object), bytes));
    }
};

Section::Section(std::unique_ptr<NamedObject> object, std::span<std::uint8_t> bytes)
    : object_(std::move(object)), bytes_(bytes) {}

Section::~Section() = default;

// A moved-from section maps nothing, so it must not show the bytes it gave away.
Section::Section(Section&& other) noexcept
    : object_(std::move(other.object_)), bytes_(std::exchange(other.bytes_, {})) {}

Section& Section::operator=(Section&& other) noexcept {
    object_ = std::move(other.object_);
    bytes_ = std::exchange(other.bytes_, {});
    return *this;
}

std::span<std::uint8_t> Section::bytes() const {
    return bytes_;
}

CreatedSection create_section(std::string_view name, std::size_t size) {
    // A new section's file grows from empty, so its bytes start zeroed: nothing to prepare.
    auto init = [](std::span<std::byte>) { return true; };
    auto opened = posix::open_named_object(posix::ObjectKind::Section, name, size, init);
    if (!opened.object) return {};
    return {SectionAccess::make(std::move(opened.object)), opened.already_existed};
}

}  // namespace platform
