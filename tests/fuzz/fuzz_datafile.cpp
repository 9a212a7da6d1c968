// Fuzz target for the game's datafiles: a file the structure check passes loads and is used safely, and pictures are looked up by name in any file.
#include "../startup/file_writers.h"
#include "../startup/fuzz_files.h"
#include "datafile_check.h"
#include "jpeg_loader.h"
#include "kaplo.h"
#include "pixel_layout.h"
#include "common.h"

#include <string>
#include <vector>

static const char DATA_NAME[] = "game.dat";

// Well-formed files for the fuzzer to damage: the library is not
// instrumented, so the fuzzer could hardly learn a loadable file alone.
// Main datafile or pictures, flat or inside a nested datafile, plain or packed.
static BYTES base_files[8];

// The objects of a file, one level down inside a FILE object.
static std::string nest(const std::string &file)
{
    DATAFILE_WRITER outer;
    outer.add("FILE", file.substr(8));
    outer.name_last("INNER");
    return outer.bytes();
}

// The library's own packing of the file, from "ALL." on.
static BYTES pack(const std::string &file)
{
    PACKFILE *f = pack_fopen(DATA_NAME, F_WRITE_PACKED);
    if (!f)
        abort();
    pack_fwrite(file.data() + 4, (long)file.size() - 4, f);
    pack_fclose(f);
    BYTES bytes;
    FILE *in = fopen(DATA_NAME, "rb");
    for (int c; in && (c = fgetc(in)) != EOF;)
        bytes.push_back((unsigned char)c);
    if (in)
        fclose(in);
    return bytes;
}

static void prepare(void)
{
    register_module_datafile_type();
    set_color_conversion(COLORCONV_NONE);
    set_color_depth(16);
    // The main datafile also carries a module object, read by the module
    // player's own loader from inside the library's.
    DATAFILE_WRITER main = main_datafile_writer();
    main.add("KPL ", "KPL module of no known kind");
    const std::string plain[4] = {main.bytes(), pictures_datafile_writer(3).bytes(), nest(main.bytes()),
                                  nest(pictures_datafile_writer(3).bytes())};
    for (int i = 0; i < 4; i++) {
        base_files[i] = BYTES(plain[i].begin(), plain[i].end());
        base_files[4 + i] = pack(plain[i]);
    }
}

// Byte 0 below 128: the rest of the input is the file as it stands.
// Otherwise byte 0 picks a base file, bytes 1 and 2 a length to cut it to,
// and the rest patches it as (offset high, offset low, value) triples.
static BYTES make_file(const uint8_t *data, size_t size)
{
    if (data[0] < 128)
        return BYTES(data + 1, data + size);
    BYTES file = base_files[data[0] % 8];
    if (size >= 3) {
        size_t keep = ((size_t)data[1] << 8 | data[2]) % (file.size() + 1);
        if (keep > 0)
            file.resize(keep);
    }
    for (size_t i = 3; i + 2 < size; i += 3) {
        size_t offset = ((size_t)data[i] << 8 | data[i + 1]) % file.size();
        file[offset] = data[i + 2];
    }
    return file;
}

// What the screens do with the main datafile's objects once they are in
// their places: bitmaps converted to another pixel layout; blocks drawn as
// 19 x 19 cells whatever their size; the logo copied to the screen's depth
// and drawn as a sprite; every font written with, the rotation arrows and
// key marker too.
static void use_main_objects(DATAFILE *data)
{
    PIXEL_LAYOUT other;
    capture_pixel_layout(&other);
    for (auto &depth : other.shifts) {
        int red = depth[0];
        depth[0] = depth[2];
        depth[2] = red;
    }
    convert_datafile_pixels(data, &other);
    BITMAP *canvas = create_bitmap(640, 480);
    if (!canvas)
        return;
    for (int i = MOLVEX_BLOCK_0; i <= MOLVEX_BLOCK_6; i++)
        blit((BITMAP *)data[i].dat, canvas, 0, 0, 600, 460, 19, 19);
    BITMAP *logo = (BITMAP *)data[MOLVEX_LOGO].dat;
    if (BITMAP *copy = create_bitmap(logo->w, logo->h)) {
        blit(logo, copy, 0, 0, 0, 0, logo->w, logo->h);
        draw_sprite(canvas, copy, 320 - logo->w / 2, 15);
        destroy_bitmap(copy);
    }
    for (int i : {MOLVEX_HALL_FONT, MOLVEX_MENU_FONT, MOLVEX_COUNTER_FONT})
        textout_ex(canvas, (FONT *)data[i].dat, "Lines done = 10 \x7f\x80\x81", 10, 10, makecol(255, 255, 255), -1);
    destroy_bitmap(canvas);
}

// The pictures are reached by name through the packed-file layer, which
// walks the datafile itself; the game checks the file first, as its own
// walk of a damaged file could read anywhere.
static void look_up_pictures(void)
{
    std::string name = std::string(DATA_NAME) + "#BACKGROUND_001";
    if (PACKFILE *f = pack_fopen(name.c_str(), F_READ)) {
        unsigned char scratch[4096];
        while (pack_fread(scratch, sizeof scratch, f) > 0) {
        }
        pack_fclose(f);
    }
    if (BITMAP *b = load_jpeg(name.c_str(), nullptr))
        destroy_bitmap(b);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    enter_fuzz_folder();
    static bool ready = false;
    if (!ready) {
        prepare();
        ready = true;
    }
    if (size < 1)
        return 0;
    BYTES file = make_file(data, size);
    write_fuzz_file(DATA_NAME, file.data(), file.size());
    if (!check_datafile(DATA_NAME))
        return 0;
    if (DATAFILE *loaded = load_datafile(DATA_NAME)) {
        if (find_misplaced_object(loaded) == -1)
            use_main_objects(loaded);
        unload_datafile(loaded);
    }
    look_up_pictures();
    return 0;
}
