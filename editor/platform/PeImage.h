// A Windows executable mapped as an image for reading its resources and data: the
// sections lie at their relative virtual addresses in one buffer, the way the system
// loader maps a file as an image resource (no code of it runs, nothing is relocated).
//
// Every reader of the file's bytes and of the mapped image is bounds-checked: a header or
// section that lies outside the file or the image makes the load fail, a damaged resource
// directory fails the lookup with an Exception that names the damage; nothing reads beyond
// the buffer.
//
// The cost stays linear in the file. Sections that overlap one another in the image or in
// the file refuse the load (so no byte is copied twice); the image's bytes that no section
// fills are left to the system's zero pages. The resource directory must be a tree: a
// table that is reached twice or overlaps another is damage (so no table is walked twice).
#pragma once

#include <QString>

#include <cstdlib>
#include <memory>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Resource type of string-table blocks (16 strings per block, named by block number).
inline constexpr std::uint16_t PeResourceTypeString = 6;

// "0x" and at least `digits` upper-case hex digits: how addresses and ids are named in
// errors about the image.
QString PeHex(std::uint64_t value, int digits);

// One resource of the image: its integer name, its language and its bytes in the image.
struct PeResource
{
    std::uint16_t name;
    std::uint16_t language;
    std::span<const std::uint8_t> bytes;
};

class PeImage
{
public:
    // Largest image this layer maps (SizeOfImage); larger ones are refused.
    static constexpr std::uint32_t MaxImageSize = 512u * 1024u * 1024u;

    // Reads the file and maps it; nullopt when it cannot be read or is no PE32 image.
    static std::optional<PeImage> LoadFile(const QString &path);

    // Maps the bytes of a PE32 file; nullopt when they are no well-formed PE32 image.
    static std::optional<PeImage> FromFileBytes(std::span<const std::uint8_t> file);

    // The whole mapped image: offset = relative virtual address.
    std::span<const std::uint8_t> Bytes() const { return {image_.get(), size_}; }
    std::uint32_t Size() const { return size_; }

    // The u32 (little-endian) at `rva`; nullopt when any of its bytes lies outside.
    std::optional<std::uint32_t> ReadU32(std::uint64_t rva) const;

    // The NUL-terminated byte string at `rva`, without its NUL; nullopt when `rva` lies
    // outside or the image ends before the NUL.
    std::optional<std::string_view> ReadCString(std::uint64_t rva) const;

    // Every resource of type `type` that has an integer name, ascending by name and then
    // language; of two entries for one name (or one language) in a table the first counts,
    // entries with string names are left out. Empty when the image has no resource of that
    // type. Throws Exception "The resource directory is damaged: ..." naming the place
    // when a table or data entry on the way does not lie inside the image, a table is
    // reached twice or overlaps another, an entry leads to data where a table belongs or
    // to a table where data belongs, or a resource's data lies outside the image.
    std::vector<PeResource> Resources(std::uint16_t type) const;

    // The bytes of resource (type, name) in exactly `language`; no other language is
    // tried. nullopt when there is none; throws as Resources does.
    std::optional<std::span<const std::uint8_t>> FindResource(std::uint16_t type, std::uint16_t name,
                                                              std::uint16_t language) const;

private:
    struct FreeBytes
    {
        void operator()(std::uint8_t *bytes) const { std::free(bytes); }
    };

    PeImage() = default;

    std::unique_ptr<std::uint8_t[], FreeBytes> image_; // zero-filled where no section lies
    std::uint32_t size_ = 0;
    std::uint32_t resourceRva_ = 0; // 0: no resource directory
};
