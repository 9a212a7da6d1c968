// Writers of start-up files built by hand: masked hall-of-fame bytes and big-endian datafiles.
#ifndef ZELTO_TESTS_STARTUP_FILE_WRITERS_H
#define ZELTO_TESTS_STARTUP_FILE_WRITERS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<unsigned char> BYTES;

// A file built by hand, byte by byte, with masks of the test's choosing.
struct MASKED_WRITER {
    BYTES bytes;
    int mask = 0x3c;
    void byte(int b)
    {
        mask = (mask * 73 + 41) & 255;
        bytes.push_back((unsigned char)mask);
        bytes.push_back((unsigned char)((b + mask) & 255));
    }
    void value(uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            byte((v >> s) & 255);
    }
    void signature()
    {
        for (int b : {23, 34, 255, 2})
            byte(b);
    }
    void record(int lines, int score, const char *name)
    {
        value((uint32_t)lines);
        value((uint32_t)score);
        value((uint32_t)strlen(name));
        for (const char *c = name; *c; c++)
            byte((unsigned char)*c);
    }
};

struct COLOUR {
    int r, g, b;
};

// A big-endian datafile, uncompressed, in the library's documented layout.
struct DATAFILE_WRITER {
    std::vector<std::string> objects;
    static void be16(std::string &s, int v)
    {
        s += (char)((v >> 8) & 255);
        s += (char)(v & 255);
    }
    static void be32(std::string &s, uint32_t v)
    {
        be16(s, (int)(v >> 16));
        be16(s, (int)(v & 0xffff));
    }
    void add(const char *type, const std::string &data)
    {
        std::string o = type;
        be32(o, (uint32_t)data.size());
        be32(o, (uint32_t)data.size());
        objects.push_back(o + data);
    }
    // A bitmap of one depth whose left half is colour a and right half b.
    void add_bitmap(int depth, int w, int h, COLOUR a, COLOUR b)
    {
        std::string d;
        be16(d, depth);
        be16(d, w);
        be16(d, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                COLOUR c = x < w / 2 ? a : b;
                if (depth == 15 || depth == 16) {
                    // 15 and 16 bits are both stored as 5.6.5, low byte first.
                    int v = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
                    d += (char)(v & 255);
                    d += (char)(v >> 8);
                } else {
                    d += (char)c.r;
                    d += (char)c.g;
                    d += (char)c.b;
                }
            }
        add("BMP ", d);
    }
    // A mono font of one blank 8 x 8 glyph, the space.
    void add_font()
    {
        std::string d;
        be16(d, 0);
        be16(d, 1);
        d += (char)1;
        be32(d, 32);
        be32(d, 32);
        be16(d, 8);
        be16(d, 8);
        d.append(8, '\0');
        add("FONT", d);
    }
    // A short silent 8-bit sample.
    void add_sample()
    {
        std::string d;
        be16(d, 8);
        be16(d, 22050);
        be32(d, 64);
        d.append(64, (char)128);
        add("SAMP", d);
    }
    // Gives the last object added a NAME property, as the grabber stores it.
    void name_last(const char *name)
    {
        std::string p = "propNAME";
        be32(p, (uint32_t)strlen(name));
        objects.back() = p + name + objects.back();
    }
    std::string bytes() const
    {
        std::string s = "slh.ALL.";
        be32(s, (uint32_t)objects.size());
        for (const std::string &o : objects)
            s += o;
        return s;
    }
};

// The sixteen objects of the main datafile in their places: blocks of 16
// and 24 bits, fonts, samples and a 32-bit logo, all green.
inline DATAFILE_WRITER main_datafile_writer()
{
    const COLOUR green = {0, 255, 0};
    DATAFILE_WRITER w;
    for (int i = 0; i < 7; i++)
        w.add_bitmap(i % 2 ? 16 : 24, 19, 19, green, green);
    w.add_font();
    w.add_sample();
    w.add_sample();
    w.add_bitmap(32, 40, 10, green, green);
    w.add_font();
    w.add_sample();
    w.add_font();
    w.add_sample();
    w.add_sample();
    return w;
}

// Pictures as the game looks them up: objects named BACKGROUND_000 on,
// each holding a few bytes that stand for a JPEG picture.
inline DATAFILE_WRITER pictures_datafile_writer(int count)
{
    DATAFILE_WRITER w;
    for (int i = 0; i < count; i++) {
        char name[32];
        snprintf(name, sizeof name, "BACKGROUND_%03d", i);
        w.add("JPEG", std::string("\xff\xd8\xff\xd9") + name);
        w.name_last(name);
    }
    return w;
}

#endif
