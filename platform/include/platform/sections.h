// Named shared sections: zero-filled memory that every process of the machine opening the same
// name sees. A section lives while some process holds it open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/export.h"

namespace platform {

struct NamedObject;

class PLATFORM_API Section {
public:
    ~Section();
    Section(Section&&) noexcept;
    Section& operator=(Section&&) noexcept;

    std::span<std::uint8_t> bytes() const;

private:
    friend struct SectionAccess;
    Section(std::unique_ptr<NamedObject> object, std::span<std::uint8_t> bytes);
    std::unique_ptr<NamedObject> object_;
    std::span<std::uint8_t> bytes_;
};

struct CreatedSection {
    std::unique_ptr<Section> section;  // null on failure
    bool already_existed = false;      // then the size is that of the existing section
};

PLATFORM_API CreatedSection create_section(std::string_view name, std::size_t size);

}  // namespace platform
