// Writes a SONG as a 31-sample 4-channel "M.K." MOD file or as a Scream Tracker 3 S3M file.
#include "tracker_writer.h"

#include <cstdio>
#include <cstring>

// Turns a SONG into the bytes of a MOD or S3M file, and gives song builders the calls that add
// patterns and reach their cells. Both writers check the song's counts, then append headers,
// patterns and samples in the order of the format, leaving the song unchanged. The MOD is one
// forward pass, while the S3M reserves zeros for its pointers and fills them in as blocks are
// placed. A failed check gives a message and empty bytes, so callers must test for an empty result
// before saving.
typedef std::vector<uint8_t> BYTES;

// The 1 keeps 0 free for NOTE_NONE: middle C is 1 + 12 x 4 + 0 = 49. The writers take it off
// again.
int make_note(int octave, int semitone) { return 1 + 12 * octave + semitone; }

// The size comes from s.channels now, so the channel count must be set before the first pattern
// and kept; four channels give 256 cells.
int add_pattern(SONG &s) {
  s.patterns.push_back(std::vector<SONG_CELL>(SONG_ROWS * s.channels));
  return (int)s.patterns.size() - 1;
}

// Nothing is checked here: a channel number past the last one would land in the next row.
SONG_CELL &get_cell(SONG &s, int pattern, int row, int channel) {
  return s.patterns[pattern][row * s.channels + channel];
}

// Always writes n bytes, cutting or zero-filling, so the fields after it keep their places. Text
// of n or more characters gets no closing zero.
static void put_text(BYTES &b, const std::string &t, size_t n) {
  for (size_t i = 0; i < n; i++) b.push_back(i < t.size() ? (uint8_t)t[i] : 0);
}
static void put_be16(BYTES &b, int v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
static void put_le16(BYTES &b, int v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
static void put_le32(BYTES &b, uint32_t v) {
  put_le16(b, (int)(v & 0xFFFF));
  put_le16(b, (int)(v >> 16));
}
static void set_le16(BYTES &b, size_t at, int v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
// S3M pointers count units of 16 bytes, so a block must start on such a boundary: size 100 grows
// to 112, pointer 7.
static void pad_to_paragraph(BYTES &b) {
  while (b.size() % 16) b.push_back(0);
}

// Amiga periods of the three octaves a MOD plays, C of octave 3 up to B of octave 5.
static const int mod_periods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// MOD effect number and parameter for a song effect; false when it cannot be written.
static bool get_mod_effect(const SONG_CELL &c, int &fx, int &param) {
  fx = 0;
  param = 0;
  switch (c.effect) {
    case FX_NONE:
      // A MOD cell has no volume column, so a volume becomes effect C; 0 is a real volume and only
      // negative means none.
      if (c.volume >= 0) {
        fx = 0xC;
        param = c.volume;
      }
      return true;
    // Effect F serves both speed and tempo, and the value decides: below 32 is speed, from 32 up
    // is tempo. Hence the two ranges must not overlap.
    case FX_SPEED: fx = 0xF; param = c.param; return c.param >= 1 && c.param < 32;
    case FX_TEMPO: fx = 0xF; param = c.param; return c.param >= 32 && c.param <= 255;
    case FX_VOLUME_SLIDE: fx = 0xA; param = c.param; return true;
    // Effect 0 with parameter 0 means no effect at all, so an empty arpeggio is refused.
    case FX_ARPEGGIO: fx = 0x0; param = c.param; return c.param != 0;
    case FX_VIBRATO: fx = 0x4; param = c.param; return true;
    case FX_PATTERN_BREAK: fx = 0xD; param = 0; return true;
  }
  return false;
}

BYTES make_mod_file(const SONG &s) {
  BYTES b;
  // Four channels are assumed by the cell indexing below, and the first order is read there, so
  // both are checked before anything is written.
  if (s.channels != 4 || s.instruments.size() > 31 || s.orders.empty() || s.orders.size() > 128 ||
      s.patterns.size() > 64) {
    fprintf(stderr, "%s: the song does not fit a 4-channel 31-sample MOD\n", s.title.c_str());
    return BYTES();
  }
  put_text(b, s.title, 20);
  for (int i = 0; i < 31; i++) {
    SONG_INSTRUMENT none;
    const SONG_INSTRUMENT &in = i < (int)s.instruments.size() ? s.instruments[i] : none;
    put_text(b, in.name, 22);
    // Lengths and loops are in 16-bit words: 1000 bytes give 500. An odd byte count would shift
    // every later sample, as readers add up these lengths.
    put_be16(b, (int)in.data.size() / 2);
    b.push_back(0);  // fine tune
    b.push_back((uint8_t)in.volume);
    if (in.loop_length > 0) {
      put_be16(b, in.loop_start / 2);
      put_be16(b, in.loop_length / 2);
    } else {
      put_be16(b, 0);
      put_be16(b, 1);  // one word: no loop
    }
  }
  b.push_back((uint8_t)s.orders.size());
  b.push_back(0);  // restart position
  // The table is always 128 bytes. Readers take the pattern count from its highest number, so the
  // last pattern must be among the orders for the samples to be found.
  for (int i = 0; i < 128; i++) b.push_back(i < (int)s.orders.size() ? (uint8_t)s.orders[i] : 0);
  put_text(b, "M.K.", 4);
  for (size_t p = 0; p < s.patterns.size(); p++) {
    for (int r = 0; r < SONG_ROWS; r++)
      for (int ch = 0; ch < 4; ch++) {
        SONG_CELL c = s.patterns[p][r * 4 + ch];
        // The song's speed and tempo ride on the first row of the first order.
        if ((int)p == s.orders[0] && r == 0 && ((ch == 0 && s.speed != 6) || (ch == 1 && s.tempo != 125))) {
          // A MOD starts at speed 6 and tempo 125, so only other values need a cell. Speed 7 alone
          // claims channel 1 and leaves channel 2 free.
          if (c.effect != FX_NONE || c.volume >= 0) {
            fprintf(stderr, "%s: channels 1 and 2 of the first row must be free of effects\n", s.title.c_str());
            return BYTES();
          }
          if (ch == 0) c.effect = FX_SPEED, c.param = s.speed;
          if (ch == 1) c.effect = FX_TEMPO, c.param = s.tempo;
        }
        int period = 0;
        if (c.note > 0) {
          // Middle C: 49 - 1 - 36 = 12, period 428. Notes 37 to 72 fit.
          int k = c.note - 1 - 12 * 3;
          if (k < 0 || k >= 36) {
            fprintf(stderr, "%s: note out of MOD range in pattern %zu row %d\n", s.title.c_str(), p, r);
            return BYTES();
          }
          period = mod_periods[k];
        }
        int fx, param;
        bool volume_lost = c.effect != FX_NONE && c.volume >= 0;
        if (!get_mod_effect(c, fx, param) || c.note == NOTE_CUT || volume_lost) {
          fprintf(stderr, "%s: effect not writable to MOD in pattern %zu row %d\n", s.title.c_str(), p, r);
          return BYTES();
        }
        // The instrument number is split around the 12-bit period: instrument 18, period 428 and
        // volume 48 give 11 AC 2C 30 in hex.
        b.push_back((uint8_t)((c.instrument & 0xF0) | (period >> 8)));
        b.push_back((uint8_t)period);
        b.push_back((uint8_t)(((c.instrument & 0x0F) << 4) | fx));
        b.push_back((uint8_t)param);
      }
  }
  for (const SONG_INSTRUMENT &in : s.instruments) {
    for (size_t i = 0; i < in.data.size(); i++) b.push_back((uint8_t)in.data[i]);
  }
  return b;
}

// S3M effect letter number and parameter for a song effect.
static bool get_s3m_effect(const SONG_CELL &c, int &fx, int &param) {
  param = c.param;
  switch (c.effect) {
    case FX_NONE: fx = 0; param = 0; return true;
    case FX_SPEED: fx = 1; return c.param >= 1 && c.param < 256;          // A
    case FX_TEMPO: fx = 20; return c.param >= 32 && c.param <= 255;       // T
    // An S3M player reads parameter 0 here as a repeat of the last one used, so slides, arpeggios
    // and vibratos must carry their own.
    case FX_VOLUME_SLIDE: fx = 4; return c.param != 0;                    // D
    case FX_ARPEGGIO: fx = 10; return c.param != 0;                       // J
    case FX_VIBRATO: fx = 8; return c.param != 0;                         // H
    case FX_PATTERN_BREAK: fx = 3; param = 0; return true;                // C
  }
  return false;
}

static bool pack_s3m_pattern(const SONG &s, size_t p, BYTES &out) {
  size_t start = out.size();
  // Room for the block's length, set at the end; it counts these two bytes too, so an empty
  // pattern is 2 + 64 = 66.
  put_le16(out, 0);
  for (int r = 0; r < SONG_ROWS; r++) {
    for (int ch = 0; ch < s.channels; ch++) {
      const SONG_CELL &c = s.patterns[p][r * s.channels + ch];
      int fx, param;
      if (!get_s3m_effect(c, fx, param)) {
        fprintf(stderr, "%s: effect not writable to S3M in pattern %zu row %d\n", s.title.c_str(), p, r);
        return false;
      }
      int what = ch;
      if (c.note != NOTE_NONE || c.instrument) what |= 0x20;
      if (c.volume >= 0) what |= 0x40;
      if (fx) what |= 0x80;
      // Empty cells take no bytes. For channel 0 the byte would also be 0, which ends a row.
      if (what == ch) continue;
      out.push_back((uint8_t)what);
      if (what & 0x20) {
        // An instrument without a note still needs the note byte, and 255 stands for no note.
        int nb = 255;
        if (c.note == NOTE_CUT) nb = 254;
        if (c.note > 0) {
          int k = c.note - 1;
          if (k / 12 > 9) {
            fprintf(stderr, "%s: note out of S3M range in pattern %zu row %d\n", s.title.c_str(), p, r);
            return false;
          }
          // Octave in the high nibble, semitone in the low one: middle C, 49, becomes 0x40.
          nb = ((k / 12) << 4) | (k % 12);
        }
        out.push_back((uint8_t)nb);
        out.push_back((uint8_t)c.instrument);
      }
      if (what & 0x40) out.push_back((uint8_t)c.volume);
      if (what & 0x80) {
        out.push_back((uint8_t)fx);
        out.push_back((uint8_t)param);
      }
    }
    out.push_back(0);
  }
  set_le16(out, start, (int)(out.size() - start));
  return true;
}

// A channel's pan 0..15; channels without one alternate left and right.
static int get_channel_pan(const SONG &s, int ch) {
  return ch < (int)s.channel_pan.size() ? s.channel_pan[ch] : (ch % 2 ? 12 : 3);
}

BYTES make_s3m_file(const SONG &s) {
  if (s.channels < 1 || s.channels > 16 || s.instruments.size() > 99 || s.orders.empty() ||
      s.orders.size() > 254 || s.patterns.size() > 100) {
    fprintf(stderr, "%s: the song does not fit an S3M\n", s.title.c_str());
    return BYTES();
  }
  // An even number of orders, padded with the end marker, as the tracker itself stores them.
  std::vector<int> orders = s.orders;
  if (orders.size() % 2) orders.push_back(255);
  const int ins = (int)s.instruments.size(), pats = (int)s.patterns.size();

  BYTES b;
  put_text(b, s.title, 28);
  b.push_back(0x1A);
  b.push_back(16);  // module type: S3M
  put_le16(b, 0);
  put_le16(b, (int)orders.size());
  put_le16(b, ins);
  put_le16(b, pats);
  put_le16(b, 0);       // flags
  put_le16(b, 0x1320);  // made by tracker version 3.20
  put_le16(b, 2);       // sample data unsigned
  put_text(b, "SCRM", 4);
  b.push_back(64);  // global volume
  b.push_back((uint8_t)s.speed);
  b.push_back((uint8_t)s.tempo);
  b.push_back(0x80 | 48);  // stereo, master volume 48
  b.push_back(0);          // click removal
  b.push_back(252);        // a table of default pans follows
  for (int i = 0; i < 10; i++) b.push_back(0);
  // Left-hand channels take the settings 0..7 in turn, right-hand ones 8..15.
  int lefts = 0, rights = 0;
  for (int ch = 0; ch < 32; ch++) {
    // Eight channels panned by default give 0, 8, 1, 9, 2, 10, 3, 11; 255 marks an unused channel.
    if (ch >= s.channels)
      b.push_back(255);
    else if (get_channel_pan(s, ch) < 8)
      b.push_back((uint8_t)(lefts++ % 8));
    else
      b.push_back((uint8_t)(8 + rights++ % 8));
  }
  for (int o : orders) b.push_back((uint8_t)o);
  size_t para = b.size();
  // Pointers for the instruments, then the patterns, zero until each block has its place.
  for (int i = 0; i < ins + pats; i++) put_le16(b, 0);
  for (int ch = 0; ch < 32; ch++) {
    b.push_back(ch < s.channels ? (uint8_t)(0x20 | (get_channel_pan(s, ch) & 15)) : 0);
  }

  // Keeps where each header starts, since its sample pointer is known only after the patterns are
  // packed.
  std::vector<size_t> header_at(ins);
  for (int i = 0; i < ins; i++) {
    pad_to_paragraph(b);
    header_at[i] = b.size();
    set_le16(b, para + 2 * i, (int)(b.size() / 16));
    const SONG_INSTRUMENT &in = s.instruments[i];
    b.push_back(1);  // sampled instrument
    put_text(b, "", 12);
    b.push_back(0);  // data pointer, filled in below
    put_le16(b, 0);
    put_le32(b, (uint32_t)in.data.size());
    put_le32(b, (uint32_t)in.loop_start);
    // The loop end is the first frame after the loop: start 100 and length 32 give 132.
    put_le32(b, (uint32_t)(in.loop_length > 0 ? in.loop_start + in.loop_length : 0));
    b.push_back((uint8_t)in.volume);
    b.push_back(0);
    b.push_back(0);  // not packed
    b.push_back(in.loop_length > 0 ? 1 : 0);
    put_le32(b, (uint32_t)in.c2spd);
    for (int k = 0; k < 12; k++) b.push_back(0);
    put_text(b, in.name, 28);
    put_text(b, "SCRS", 4);
  }
  for (int p = 0; p < pats; p++) {
    pad_to_paragraph(b);
    set_le16(b, para + 2 * (ins + p), (int)(b.size() / 16));
    if (!pack_s3m_pattern(s, p, b)) return BYTES();
  }
  for (int i = 0; i < ins; i++) {
    pad_to_paragraph(b);
    uint32_t seg = (uint32_t)(b.size() / 16);
    // The sample pointer has 24 bits, high byte first and the low word after it: 0x12345 is stored
    // as 01 45 23.
    b[header_at[i] + 13] = (uint8_t)(seg >> 16);
    set_le16(b, header_at[i] + 14, (int)(seg & 0xFFFF));
    // Moves signed samples to the unsigned form the header announces: -128 becomes 0, silence 128.
    for (int8_t v : s.instruments[i].data) b.push_back((uint8_t)(v + 128));
  }
  return b;
}
