// The player's own effect numbering: every loader converts its format's effects into these commands.
#ifndef ZELTO_MODPLAYER_COMMANDS_H
#define ZELTO_MODPLAYER_COMMANDS_H

enum {
    CMD_ARPEGGIO = 0,              // MOD 0xy, XM 0xy
    CMD_PORTA_UP = 1,              // MOD 1xx
    CMD_PORTA_DOWN = 2,            // MOD 2xx
    CMD_TONE_PORTA = 3,            // MOD 3xx, S3M Gxx, XM 3xx
    CMD_VIBRATO = 4,               // MOD 4xy, S3M Hxy, XM 4xy
    CMD_TONE_PORTA_VOLSLIDE = 5,   // MOD 5xy
    CMD_VIBRATO_VOLSLIDE = 6,      // MOD 6xy
    CMD_TREMOLO = 7,               // MOD 7xy, XM 7xy
    CMD_SET_PAN = 8,               // MOD 8xx, XM 8xx
    CMD_SAMPLE_OFFSET = 9,         // MOD 9xx, S3M Oxx, XM 9xx
    CMD_VOLUME_SLIDE = 10,         // MOD Axy
    CMD_POSITION_JUMP = 11,        // MOD, S3M and XM Bxx
    CMD_SET_VOLUME = 12,           // MOD Cxx, XM Cxx
    CMD_PATTERN_BREAK = 13,        // MOD Dxy, S3M Cxy, XM Dxy
    CMD_EXTENDED = 14,             // MOD Exy, S3M Sxy, XM Exy (param 0x10..0x14F)
    CMD_SPEED_TEMPO = 15,          // MOD Fxx, XM Fxx
    CMD_S3M_SPEED = 16,            // S3M Axx
    CMD_S3M_VOLUME_SLIDE = 17,     // S3M Dxy
    CMD_S3M_PORTA_DOWN = 18,       // S3M Exx
    CMD_S3M_PORTA_UP = 19,         // S3M Fxx
    CMD_TREMOR = 20,               // S3M Ixy, XM Txy
    CMD_S3M_ARPEGGIO = 21,         // S3M Jxy
    CMD_S3M_VIBRATO_VOLSLIDE = 22, // S3M Kxy
    CMD_S3M_TONE_PORTA_VOLSLIDE = 23, // S3M Lxy
    CMD_MULTI_RETRIGGER = 24,      // S3M Qxy, XM Rxy
    CMD_S3M_TREMOLO = 25,          // S3M Rxy
    CMD_S3M_TEMPO = 26,            // S3M Txx
    CMD_FINE_VIBRATO = 27,         // S3M Uxy
    CMD_GLOBAL_VOLUME = 28,        // S3M Vxx, XM Gxx
    CMD_S3M_PAN = 29,              // S3M Xxx
    CMD_XM_PORTA_UP = 30,          // XM 1xx
    CMD_XM_PORTA_DOWN = 31,        // XM 2xx
    CMD_XM_TONE_PORTA_VOLSLIDE = 32, // XM 5xy
    CMD_XM_VIBRATO_VOLSLIDE = 33,  // XM 6xy
    CMD_XM_VOLUME_SLIDE = 34,      // XM Axy
    CMD_GLOBAL_VOLUME_SLIDE = 35,  // XM Hxy
    CMD_KEY_OFF = 36,              // XM Kxx
    CMD_ENVELOPE_POSITION = 37,    // XM Lxx
    CMD_PAN_SLIDE = 38,            // XM Pxy
    CMD_EXTRA_FINE_PORTA = 39,     // XM X1y, X2y
    COMMAND_COUNT = 40,
};

#endif
