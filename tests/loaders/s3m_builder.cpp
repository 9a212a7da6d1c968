// Writes the S3M file images that the tests describe.
#include "s3m_builder.h"

// The S3M image: header, orders, parapointers, default pans, then each
// sample header with its data, then each pattern, all on paragraphs.
BYTES build_s3m(const S3M_RECIPE &recipe)
{
    int instruments = recipe.instrument_count >= 0 ? recipe.instrument_count : (int)recipe.samples.size();
    int patterns = recipe.pattern_count >= 0 ? recipe.pattern_count : (int)recipe.patterns.size();
    BYTES b;
    b.text(recipe.name, 28).u8(0x1A).u8(16).u8(0).u8(0);
    b.le16((int)recipe.orders.size()).le16(instruments).le16(patterns);
    b.le16(0).le16(0x1320).le16(recipe.format).text("SCRM", 4);
    b.u8(recipe.global_volume).u8(recipe.speed).u8(recipe.tempo).u8(recipe.master_volume).u8(0).u8(recipe.pan_flag);
    b.fill(0, 10);
    for (int c = 0; c < 32; c++)
        b.u8(recipe.settings[c]);
    for (int o : recipe.orders)
        b.u8(o);
    size_t pointers = b.size();
    b.fill(0, 2 * (instruments + patterns));
    if (recipe.pan_flag == 252)
        for (int c = 0; c < 32; c++)
            b.u8(recipe.default_pans[c]);
    for (size_t i = 0; i < recipe.samples.size(); i++) {
        const S3M_SAMPLE_RECIPE &s = recipe.samples[i];
        b.align16();
        if ((int)i < instruments)
            b.put_le16(pointers + 2 * i, (int)(b.size() / 16));
        size_t header = b.size();
        b.u8(s.type).text("file.smp", 12).u8(0).le16(0);
        b.le32(s.length).le32(s.loop_start).le32(s.loop_end);
        b.u8(s.volume).u8(0).u8(0).u8(s.flags).le32(s.rate).fill(0, 12).text("sample", 28);
        b.text(s.signature ? "SCRS" : "SCRI", 4);
        b.align16();
        int paragraph = s.data_pointer >= 0 ? s.data_pointer : (int)(b.size() / 16);
        b.data[header + 13] = (uint8_t)(paragraph >> 16);
        b.put_le16(header + 14, paragraph & 0xFFFF);
        b.append(s.data);
    }
    for (size_t p = 0; p < recipe.patterns.size(); p++) {
        b.align16();
        if ((int)p < patterns)
            b.put_le16(pointers + 2 * (instruments + p), (int)(b.size() / 16));
        b.le16((int)recipe.patterns[p].size() + 2).append(recipe.patterns[p]);
    }
    return b;
}

void share_s3m_data_pointer(BYTES &b, const S3M_RECIPE &recipe, int from, const std::vector<int> &to)
{
    size_t pointers = 96 + recipe.orders.size();
    auto header = [&](int i) { return 16 * (size_t)(b.data[pointers + 2 * i] | b.data[pointers + 2 * i + 1] << 8); };
    for (int i : to)
        for (int k = 13; k < 16; k++)
            b.data[header(i) + k] = b.data[header(from) + k];
}

BYTES build_s3m_on_one_block(int instruments, int frames)
{
    S3M_RECIPE recipe;
    S3M_SAMPLE_RECIPE pointing;
    pointing.length = (uint32_t)frames;
    recipe.samples.assign(instruments, pointing);
    recipe.samples.back().data.assign(frames, 0x40);
    BYTES b = build_s3m(recipe);
    std::vector<int> others;
    for (int i = 0; i + 1 < instruments; i++)
        others.push_back(i);
    share_s3m_data_pointer(b, recipe, instruments - 1, others);
    return b;
}
