// End-to-end test harness: runs the real zelto binary in a pseudo-terminal under a private Xvfb display.
//
// HOW TO USE IT (link your test with zelto_harness; every call is a free function)
//
//   GAME *game = prepare_game();              // private folder holding a copy of the build's data files
//   write_run_file(game, "config.cfg", bytes); // optional: add / overwrite / remove files first
//   FOLDER_SNAPSHOT before = snapshot_run_folder(game);
//   GAME_OPTIONS options;                     // key_repeat = false (Xvfb -r), sound = SOUND_CAPTURE
//   ASSERT_TRUE(start_game(game, options));   // Xvfb :N (640x480x24) + zelto in an 80 x 25 pty
//   (or, in one step to the graphics mode:
//    ASSERT_TRUE(start_to_graphics_mode(game, options, 1, 30000)); // 16 bits)
//   ASSERT_TRUE(wait_for_text(game, "Please select your desired color depth", 20000));
//   type_key(game, TERMINAL_ENTER);           // the terminal phase reads keys from the pty
//   ASSERT_TRUE(wait_for_text(game, "Press any key to continue", 30000));
//   type_key(game, " ");
//   ASSERT_TRUE(wait_for_window(game, 20000)); // the 640 x 480 picture is up
//   press_key(game, "Escape");                // X keys through xdotool, held 80 ms
//   IMAGE shot = take_screenshot(game);       // RGB of the root window = the game screen
//   AUDIO sound = read_audio_capture(game);   // what Allegro's mixer wrote so far
//   int status = wait_for_exit(game, 20000);  // exit status; kills the game on time-out
//   EXPECT_TRUE(compare_snapshots(before, snapshot_run_folder(game)).empty());
//   stop_game(game);                          // kills what still runs, removes the folders
//
// Folders. prepare_game makes /tmp/zelto-test-XXXXXX/ with run/ (the game's cwd:
// a copy of the data files the build writes into its run folder, named with
// add_run_files in the CMake files; never the binary, nor the config.cfg,
// chart.cfg or scrnshot.bmp a game played there left), allegro/ (allegro.cfg,
// named by $ALLEGRO) and audio.raw (the capture). Each GAME has its own, so
// tests never share config.cfg or chart.cfg. With the environment
// variable ZELTO_KEEP_TEST_FILES set, stop_game leaves the folder in place.
// Folders left by a test program that was killed are removed by the next one.
//
// Terminal. The game's output is read whenever the harness waits (wait_for_*,
// pump_terminal, wait_for_exit) and is interpreted as an 80 x 25 screen:
// printable bytes, CR, LF, BS, TAB, cursor moves (CUP, CUU/CUD/CUF/CUB, CHA,
// VPA), erase (ED, EL), SGR colours (kept per cell as the PC colour numbers
// 0..15: 15 on 1 is white on blue), ESC D / E / M, cursor show / hide. Columns
// and rows count from 1, as gotoxy does. The raw bytes stay in game->output.
// type_key writes one key (a byte, or one of the TERMINAL_* sequences) and
// waits 100 ms so that a lone Esc is not merged with the next key. Note that
// the console's cprintf sends "\n" as ESC D (down one row, same column), so
// search game->output for "\r\033D" where such a line ends, or use the screen.
// is_terminal_cooked tells whether the game put the terminal back.
//
// X keys. Key names are X keysyms ("Left", "Return", "Escape", "space", "a",
// "F1", "KP_Add"); press_key holds the key (default 80 ms: a shorter tap can
// miss Allegro's held-key table). Right-hand modifiers must go by keycode
// (press_keycode with X_KEYCODE_*), since a keysym such as Shift_R also presses
// the left-hand key. In fullscreen mode Allegro grabs the keyboard, so keys
// arrive without focus. Xvfb runs with -r (no auto-repeat) unless
// options.key_repeat is set.
//
// Sound. SOUND_CAPTURE (default): Allegro's ALSA driver writes the mixed sound
// in real time to audio.raw (unsigned 16-bit little-endian stereo, 44100 Hz,
// 64 voices); read_audio_capture gives it as samples -1..1. SOUND_DISCARD:
// ALSA into the null device. SOUND_NONE: a configuration in which
// install_sound(DIGI_AUTODETECT, ...) fails, so that the game falls back to no
// digital sound ("Not Detected").
//
// Processes. game_cpu_seconds reads /proc (user + system, all threads): take
// it twice and divide by the wall time for the share of one core. send_signal
// signals the game. options.environment entries override the harness's own
// ("DISPLAY=:999" for a display that is not there). The harness library
// depends on the zelto binary and the data-file targets, so building a test
// that links it builds the run folder too.
//
// Everything is cleaned up even when a test fails early: the child processes
// die with the test process (PR_SET_PDEATHSIG), and stop_game runs at exit for
// every GAME not stopped yet.
#ifndef ZELTO_TESTS_HARNESS_H
#define ZELTO_TESTS_HARNESS_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

enum { SCREEN_COLUMNS = 80, SCREEN_ROWS = 25 };

// One character cell: the byte shown and its PC colours (0..15).
struct SCREEN_CELL {
    char character;
    unsigned char foreground;
    unsigned char background;
};

// The terminal as the game left it, and the interpreter's state.
struct TEXT_SCREEN {
    SCREEN_CELL cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int cursor_column, cursor_row;   // 0-based inside the record
    int foreground, background;      // colours for the next character
    bool bold;
    bool wrap_pending;               // the last column was just written
    bool cursor_visible;
    int saved_column, saved_row;
    std::string pending;             // an escape sequence not complete yet
};

enum SOUND_MODE { SOUND_CAPTURE, SOUND_DISCARD, SOUND_NONE };

struct GAME_OPTIONS {
    bool key_repeat = false;             // false: Xvfb -r
    SOUND_MODE sound = SOUND_CAPTURE;
    std::string program;                 // empty: the build's zelto
    std::vector<std::string> arguments;  // passed to the program
    std::vector<std::string> environment; // extra "NAME=value" entries
};

struct GAME {
    std::string root;          // /tmp/zelto-test-XXXXXX
    std::string run_dir;       // root/run: the game's current folder
    std::string allegro_dir;   // root/allegro: $ALLEGRO
    std::string audio_path;    // root/audio.raw
    std::string display;       // ":N" once Xvfb runs
    pid_t xvfb_pid = -1;
    pid_t pid = -1;            // the game; -1 before start and after it was reaped
    int pty_fd = -1;
    bool exited = false;
    int exit_status = -1;      // 0..255, or 128 + signal
    std::string output;        // every byte the game wrote to the terminal
    TEXT_SCREEN screen;
};

// A folder's files: relative path -> contents.
typedef std::map<std::string, std::string> FOLDER_SNAPSHOT;

struct IMAGE {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3 bytes, rows top down
};

struct RGB_PIXEL {
    int r, g, b;
};

// Captured sound, both channels as -1..1 at 44100 Hz.
struct AUDIO {
    std::vector<float> left, right;
};
enum { AUDIO_RATE = 44100 };

// ---- Folders and files -----------------------------------------------------

// A GAME with its private folders; run/ holds the build's data files. Nothing
// runs yet. Never null (a failure to make the folders aborts the test program).
GAME *prepare_game(void);
// Writes (adds or overwrites) run/<name>; false when it cannot be written.
bool write_run_file(GAME *game, const std::string &name, const std::string &contents);
// Removes run/<name>; true when it is gone.
bool remove_run_file(GAME *game, const std::string &name);
// Contents of run/<name>; empty when missing (see run_file_exists).
std::string read_run_file(GAME *game, const std::string &name);
bool run_file_exists(GAME *game, const std::string &name);
// Every file under run/, with its contents.
FOLDER_SNAPSHOT snapshot_run_folder(GAME *game);
// One line per difference ("changed: config.cfg", "added: x", "removed: y");
// empty when both are the same.
std::vector<std::string> compare_snapshots(const FOLDER_SNAPSHOT &before, const FOLDER_SNAPSHOT &after);
// A file of any path as a string (empty when unreadable).
std::string read_file(const std::string &path);

// ---- Processes --------------------------------------------------------------

// Starts Xvfb (if not running yet) and the program in a pseudo-terminal with
// cwd = run/. Environment: DISPLAY, ALLEGRO, TERM=xterm, ASAN_OPTIONS with
// detect_leaks=0, plus options.environment. False when anything fails.
bool start_game(GAME *game, const GAME_OPTIONS &options);
// prepare_game + start_game; null when start_game fails.
GAME *launch_game(const GAME_OPTIONS &options);
// Starts only the private Xvfb (start_game calls it); false on failure.
bool start_display(GAME *game, bool key_repeat);
// Waits up to timeout_ms for the game to end, reading the terminal meanwhile;
// gives its exit status (0..255, 128 + signal when killed), or -1 after a
// time-out, in which case the game is killed.
int wait_for_exit(GAME *game, int timeout_ms);
// True while the game runs (reaps it when it has ended).
bool is_game_running(GAME *game);
void send_signal(GAME *game, int signal_number);
// Kills the game and Xvfb if they run, closes the terminal, removes the folder
// (unless ZELTO_KEEP_TEST_FILES is set) and frees the record.
void stop_game(GAME *game);
// User + system CPU seconds of a live process (all its threads); -1 if gone.
double process_cpu_seconds(pid_t pid);
double game_cpu_seconds(GAME *game);
// Runs a tool with DISPLAY set to the game's display; gives its exit status and
// (when output is not null) its standard output.
int run_tool(GAME *game, const std::vector<std::string> &argv, std::string *output);

// start_game, then the colour-depth menu (depth_downs times Down, then Enter:
// 0 = 15 bits, 1 = 16, 2 = 24, 3 = 32), the start-up's "Press any key to
// continue" (a terminal key), and the wait for the game window; each step
// may take timeout_ms. False (with the screen on stderr) when a step fails.
bool start_to_graphics_mode(GAME *game, const GAME_OPTIONS &options, int depth_downs, int timeout_ms);

// Steps through the game's screens. A menu empties the key buffer before each
// key wait, so a key sent before the screen has answered the last one may be
// lost: each step waits for the screen, never for a fixed time.
// Waits until the screen stops changing (a dialog is drawn, a fade is over)
// and gives the last screenshot, also when it still moves after timeout_ms.
IMAGE settled_screen(GAME *game, int timeout_ms = 6000);
// Presses a key and waits for what it does to show: the screen changes from
// the shot taken before (a loaded machine may take seconds) and then comes to
// rest. Gives the still screen.
IMAGE press_and_settle(GAME *game, const char *keysym, int hold_ms = 80, int timeout_ms = 20000);
// The score dialog of a finished game takes no key for its first two
// seconds: Space now and then until the screen differs from scores (the name
// entry, or the main menu when no record was made); false after timeout_ms.
bool leave_score_dialog(GAME *game, const IMAGE &scores, int timeout_ms = 60000);
// From the main menu: Esc opens the quit dialog, Down and Enter quit; then
// Esc now and then until the credits, and the program with them, have ended.
// Gives the exit status (-1 when it never ended).
int quit_through_credits(GAME *game, int timeout_ms = 60000);
// Its two halves: the keys that confirm quitting (returns once Enter is let
// go), and the Esc presses that end the credits (gives the exit status).
void confirm_quit(GAME *game);
int leave_credits(GAME *game, int timeout_ms = 60000);

// ---- Terminal ---------------------------------------------------------------

// Terminal key sequences for type_key.
extern const char *const TERMINAL_ENTER;  // "\r"
extern const char *const TERMINAL_ESCAPE; // "\033"
extern const char *const TERMINAL_UP;
extern const char *const TERMINAL_DOWN;
extern const char *const TERMINAL_LEFT;
extern const char *const TERMINAL_RIGHT;
extern const char *const TERMINAL_HOME;
extern const char *const TERMINAL_END;
extern const char *const TERMINAL_PAGE_UP;
extern const char *const TERMINAL_PAGE_DOWN;
extern const char *const TERMINAL_INSERT;
extern const char *const TERMINAL_DELETE;
extern const char *const TERMINAL_F1;
extern const char *const TERMINAL_F10;

// Reads what the game wrote, waiting up to timeout_ms for the first byte.
void pump_terminal(GAME *game, int timeout_ms);
// Writes bytes to the game's terminal as typed input.
void type_text(GAME *game, const std::string &bytes);
// type_text, then 100 ms so that the program takes it as one key.
void type_key(GAME *game, const std::string &key);
// Waits until some screen row contains text; false after timeout_ms.
bool wait_for_text(GAME *game, const std::string &text, int timeout_ms);
// Waits until the cell at column 1..80, row 1..25 shows these colours.
bool wait_for_colours(GAME *game, int column, int row, int foreground, int background, int timeout_ms);
// Waits until the raw output contains text (also text that has scrolled away).
bool wait_for_output(GAME *game, const std::string &text, int timeout_ms);
// Row 1..25 of the screen as 80 characters (blanks kept).
std::string screen_line(GAME *game, int row);
// The whole screen, rows joined by "\n", trailing blanks of each row removed.
std::string screen_text(GAME *game);
// Cell at column 1..80, row 1..25.
SCREEN_CELL screen_cell(GAME *game, int column, int row);
// Finds text on the screen; column and row from 1; false when absent.
bool find_screen_text(GAME *game, const std::string &text, int *column, int *row);
// True when the terminal is in its normal (cooked, echoing) mode again.
bool is_terminal_cooked(GAME *game);
// True when the game left the cursor visible (the last show/hide was show).
bool is_cursor_visible(GAME *game);

// The interpreter on its own (used by the harness; tests may feed it too).
void reset_text_screen(TEXT_SCREEN *screen);
void feed_text_screen(TEXT_SCREEN *screen, const char *bytes, size_t length);
std::string text_screen_line(const TEXT_SCREEN *screen, int row);

// ---- X display: keys, windows, screenshots -----------------------------------

// X keycodes of keys that must be sent by code (see the notes above).
enum {
    X_KEYCODE_LEFT_SHIFT = 50, X_KEYCODE_RIGHT_SHIFT = 62,
    X_KEYCODE_LEFT_CONTROL = 37, X_KEYCODE_RIGHT_CONTROL = 105,
    X_KEYCODE_ALT = 64, X_KEYCODE_ALTGR = 108,
    X_KEYCODE_LEFT_WIN = 133, X_KEYCODE_RIGHT_WIN = 134, X_KEYCODE_MENU = 135,
    X_KEYCODE_SCROLL_LOCK = 78, X_KEYCODE_NUM_LOCK = 77, X_KEYCODE_CAPS_LOCK = 66,
    X_KEYCODE_PRINT_SCREEN = 107, X_KEYCODE_PAUSE = 127,
};

// Holds the key hold_ms, then lets it go; false when xdotool fails.
bool press_key(GAME *game, const std::string &keysym, int hold_ms = 80);
bool key_down(GAME *game, const std::string &keysym);
bool key_up(GAME *game, const std::string &keysym);
bool press_keycode(GAME *game, int keycode, int hold_ms = 80);
// Types text as X key presses, one key every delay_ms (xdotool type); for
// input read through Allegro's key buffer (readkey), such as a typed name.
bool type_x_text(GAME *game, const std::string &text, int delay_ms = 120);
bool keycode_down(GAME *game, int keycode);
bool keycode_up(GAME *game, int keycode);
// Waits until the program has a window mapped on the display (its graphics
// mode is up); false after timeout_ms.
bool wait_for_window(GAME *game, int timeout_ms);
// How many top-level windows on the display are mapped (0 when it cannot be
// opened).
int count_mapped_windows(GAME *game);
// The root window (with Xvfb at 640x480 that is the game screen); an empty
// IMAGE (width 0) when import fails.
IMAGE take_screenshot(GAME *game);
// Screenshots straight from the X server, one after another as fast as it
// answers (a few ms each, where take_screenshot's import takes about a tenth
// of a second): each goes to look with the time it was taken (now_ms). True
// as soon as look returns true; false after timeout_ms. For what shows only
// for a frame or two, such as the screen right after a change of mode.
bool watch_screen(GAME *game, int timeout_ms, bool (*look)(const IMAGE &shot, long long at_ms, void *context),
                  void *context);
RGB_PIXEL image_pixel(const IMAGE &image, int x, int y);
// Writes the image as a PPM file (to look at a failing test's screen).
bool save_image(const IMAGE &image, const std::string &path);
// Number of pixels that differ between two images of one size (-1 otherwise).
long count_changed_pixels(const IMAGE &a, const IMAGE &b);
// Takes screenshots until the screen differs from reference in at least
// min_pixels pixels; the last shot goes to *result; false after timeout_ms.
bool wait_for_screen_change(GAME *game, const IMAGE &reference, long min_pixels, int timeout_ms, IMAGE *result);
// Takes screenshots until two in a row, at least quiet_ms apart, are the same
// (an animation or a fade has ended); the last goes to *result; false after
// timeout_ms. Use it in place of a fixed sleep after a key.
bool wait_for_screen_still(GAME *game, int quiet_ms, int timeout_ms, IMAGE *result);
// Whether the display's Num Lock is on (1) or off (0); -1 on error.
int is_num_lock_on(GAME *game);

// ---- Sound ------------------------------------------------------------------

// The allegro.cfg text for a sound mode ([sound] section).
std::string make_allegro_config(SOUND_MODE mode, const std::string &audio_path);
// The capture so far (empty when nothing was written).
AUDIO read_audio_capture(GAME *game);
AUDIO parse_audio(const std::string &raw_u16le_stereo);
double audio_seconds(const AUDIO &audio);
// RMS over [start, start + length) seconds; channel 0 left, 1 right, -1 both.
double audio_rms(const AUDIO &audio, double start_s, double length_s, int channel = -1);
// Strongest period in that window by autocorrelation, in Hz (40..4000);
// 0 for silence.
double estimate_pitch(const AUDIO &audio, double start_s, double length_s, int channel = -1);
// Frequency from the rising zero crossings of the left side (interpolated
// between frames) over [start_s, start_s + length_s), about the window's mean;
// 0 with fewer than two. Finer than estimate_pitch over long windows of a
// steady tone.
double measure_frequency(const AUDIO &audio, double start_s, double length_s);
// The median of measure_frequency over `parts` equal parts of the window: a
// capture that skipped some frames (a fully loaded machine) spoils one part,
// not the figure.
double measure_frequency_by_parts(const AUDIO &audio, double start_s, double length_s, int parts = 6);
// How far heard lies from wanted, in cents (100 to the semitone).
double cents_between(double heard, double wanted);
// First time from from_s on where the RMS of a 10 ms window exceeds threshold;
// -1 when sound never starts.
double find_sound_start(const AUDIO &audio, double from_s, double threshold = 0.005);
// First time from from_s on where quiet_s seconds of 10 ms windows all stay at
// or below threshold; -1 when the sound does not stop.
double find_sound_end(const AUDIO &audio, double from_s, double threshold = 0.005, double quiet_s = 0.1);
// Waits until the capture holds at least seconds of sound (reading the terminal
// meanwhile); false after timeout_ms.
bool wait_for_audio(GAME *game, double seconds, int timeout_ms);

// ---- Settings ---------------------------------------------------------------

// Bytes of config.cfg that tests change.
enum {
    CONFIG_ALPHA = 17, CONFIG_VOICES = 18, CONFIG_SFX_VOLUME = 19, CONFIG_MUSIC_VOLUME = 20,
    CONFIG_X_SPEED_1 = 21, CONFIG_Y_SPEED_1 = 22, CONFIG_X_SPEED_2 = 24,
};
// A config.cfg of the game's default settings, but with both volumes 0 (a
// quiet test), and with the changes given (byte -> value).
std::string make_settings_file(const std::map<int, int> &changes);

// ---- Small helpers ----------------------------------------------------------

void sleep_ms(int ms);
// Waits ms while reading the game's terminal (so that it never blocks on a
// full terminal).
void pause_ms(GAME *game, int ms);
// Monotonic milliseconds.
long long now_ms(void);

#endif
