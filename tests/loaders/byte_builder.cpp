// A growing file image with writers for every field width.
#include "byte_builder.h"

#include <cstring>

BYTES &BYTES::u8(int v)
{
    data.push_back((uint8_t)v);
    return *this;
}

BYTES &BYTES::be16(int v)
{
    // u8's cast keeps only the low byte, so neither half needs a mask: 0x1320 is stored as 13 20.
    return u8(v >> 8).u8(v);
}

BYTES &BYTES::le16(int v)
{
    return u8(v).u8(v >> 8);
}

BYTES &BYTES::be32(uint32_t v)
{
    return be16(v >> 16).be16(v & 0xFFFF);
}

BYTES &BYTES::le32(uint32_t v)
{
    return le16(v & 0xFFFF).le16(v >> 16);
}

BYTES &BYTES::text(const char *s, int n)
{
    int len = (int)strlen(s);
    for (int i = 0; i < n; i++)
        u8(i < len ? s[i] : 0);
    return *this;
}

BYTES &BYTES::fill(int v, int n)
{
    data.insert(data.end(), n, (uint8_t)v);
    return *this;
}

BYTES &BYTES::append(const std::vector<uint8_t> &more)
{
    data.insert(data.end(), more.begin(), more.end());
    return *this;
}

BYTES &BYTES::align16()
{
    // A size already on a multiple of 16 gets nothing: 32 stays 32, 33 grows to 48.
    while (data.size() % 16)
        data.push_back(0);
    return *this;
}

BYTES &BYTES::put_le16(size_t at, int v)
{
    // at() throws when the position is not written yet, so the field must be reserved first, as
    // build_s3m does.
    data.at(at) = (uint8_t)v;
    data.at(at + 1) = (uint8_t)(v >> 8);
    return *this;
}
