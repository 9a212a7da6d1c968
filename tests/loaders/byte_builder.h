// Module file images for the tests and benchmarks, written field by field.
#ifndef ZELTO_TESTS_BYTE_BUILDER_H
#define ZELTO_TESTS_BYTE_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A growing file image with writers for every field width.
struct BYTES {
    std::vector<uint8_t> data;

    BYTES &u8(int v);
    BYTES &be16(int v);
    BYTES &le16(int v);
    BYTES &be32(uint32_t v);
    BYTES &le32(uint32_t v);
    // The text's bytes, cut or padded with zeros to exactly n bytes.
    BYTES &text(const char *s, int n);
    BYTES &fill(int v, int n);
    BYTES &append(const std::vector<uint8_t> &more);
    // Pads with zeros up to the next multiple of 16 (an S3M paragraph).
    BYTES &align16();
    // Overwrites bytes at an absolute position.
    BYTES &put_le16(size_t at, int v);
    size_t size() const { return data.size(); }
};

#endif
