#include "platform/machine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host.h"

Machine machine;

void fatal(const char* message, std::string detail) {
    throw FatalError{message, std::move(detail)};
}

long long round_half_even(long double value) {
    // rint follows the current mode; the program never leaves round-to-nearest.
    // It is nearbyint but for the inexact flag, which nothing reads, and it
    // is one instruction where nearbyint is a call that saves the FPU state.
    return static_cast<long long>(std::rintl(value));
}

// ---------------------------------------------------------------- display

static void screen_changed() { ++machine.screenVersion; }

void set_graphics_mode() {
    std::memset(machine.screen, 0, sizeof machine.screen);
    std::memcpy(machine.palette, kVgaDefaultPalette, sizeof machine.palette);
    machine.graphicsMode = true;
    machine.textColour = 15;
    screen_changed();
    ++machine.paletteVersion;
}

void set_text_colour(int16 colour) {
    if (colour < 0 || colour > 255) fatal("Illegal function call", "text colour " + std::to_string(colour));
    machine.textColour = static_cast<std::uint8_t>(colour);
}

void set_palette_entry(int16 index, int32 packed) {
    if (packed == -1) return;
    const int32 red = packed & 0xFF, green = (packed >> 8) & 0xFF, blue = (packed >> 16) & 0xFF;
    if (packed < 0 || (packed >> 24) != 0 || red > 63 || green > 63 || blue > 63)
        fatal("Illegal function call", "palette value " + std::to_string(packed));
    std::uint8_t* entry = machine.palette[index & 0xFF];
    entry[0] = static_cast<std::uint8_t>(red);
    entry[1] = static_cast<std::uint8_t>(green);
    entry[2] = static_cast<std::uint8_t>(blue);
    ++machine.paletteVersion;
}

void clear_screen() {
    std::memset(machine.screen, 0, sizeof machine.screen);
    screen_changed();
}

static std::uint8_t colour_byte(int16 colour) {
    return colour == -1 ? machine.textColour : static_cast<std::uint8_t>(colour & 0xFF);
}

// The window's rows are 21 pixels: a memset or memcpy call for each would
// cost more than its bytes. Eight bytes a store, the last eight overlapping.
static void fill_row(std::uint8_t* row, std::uint8_t c, std::size_t n) {
    if (n < 8 || n > 64) {
        std::memset(row, c, n);
        return;
    }
    const std::uint64_t eight = 0x0101010101010101ull * c;
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(row + i, &eight, 8);
    std::memcpy(row + n - 8, &eight, 8);
}

static void copy_row(std::uint8_t* row, const std::uint8_t* from, std::size_t n) {
    if (n < 8 || n > 64) {
        std::memcpy(row, from, n);
        return;
    }
    std::uint64_t eight;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&eight, from + i, 8);
        std::memcpy(row + i, &eight, 8);
    }
    std::memcpy(&eight, from + n - 8, 8);
    std::memcpy(row + n - 8, &eight, 8);
}

static void fill_clipped(int x1, int y1, int x2, int y2, std::uint8_t c) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, kScreenW - 1);
    y2 = std::min(y2, kScreenH - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y) fill_row(&machine.screen[y][x1], c, static_cast<std::size_t>(x2 - x1 + 1));
    screen_changed();
}

void fill_box(int16 x1, int16 y1, int16 x2, int16 y2, int16 colour) {
    fill_clipped(x1, y1, x2, y2, colour_byte(colour));
}

void draw_box(int16 x1, int16 y1, int16 x2, int16 y2, int16 colour) {
    const std::uint8_t c = colour_byte(colour);
    fill_clipped(x1, y1, x2, y1, c);
    fill_clipped(x1, y2, x2, y2, c);
    fill_clipped(x1, y1, x1, y2, c);
    fill_clipped(x2, y1, x2, y2, c);
}

void set_pixel(int16 x, int16 y, int16 colour) {
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return;
    machine.screen[y][x] = static_cast<std::uint8_t>(colour & 0xFF);
    screen_changed();
}

void set_pixels(int16 x, int16 y, const int16* columns, int width, int height) {
    // What lands on the screen; every pixel there is written, a transparent
    // one with what it held, so the loop has no branch to mispredict.
    const int i0 = std::max(0, -x), i1 = std::min(width, kScreenW - x);
    const int j0 = std::max(0, -y), j1 = std::min(height, kScreenH - y);
    bool changed = false;
    for (int i = i0; i < i1; ++i) {
        const int16* column = columns + static_cast<std::ptrdiff_t>(i) * height;
        for (int j = j0; j < j1; ++j) {
            const int16 v = column[j];
            std::uint8_t& pixel = machine.screen[y + j][x + i];
            pixel = v > 0 ? static_cast<std::uint8_t>(v & 0xFF) : pixel;
            changed |= v > 0;
        }
    }
    if (changed) screen_changed();
}

int16 get_pixel(int16 x, int16 y) {
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return -1;
    return machine.screen[y][x];
}

void put_image(int16 x, int16 y, const std::uint8_t* block, std::size_t size) {
    if (size < 4) fatal("Illegal function call", "image block too short");
    const int width = (block[0] | (block[1] << 8)) / 8;
    const int height = block[2] | (block[3] << 8);
    if (width == 0 || height == 0 || x < 0 || y < 0 || x + width - 1 >= kScreenW || y + height - 1 >= kScreenH)
        fatal("Illegal function call",
              "image " + std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(x) + "," +
                  std::to_string(y));
    if (4 + static_cast<std::size_t>(width) * height > size)
        fatal("Illegal function call", "image larger than its block");
    const std::uint8_t* pixels = block + 4;
    for (int j = 0; j < height; ++j)
        copy_row(&machine.screen[y + j][x], pixels + static_cast<std::size_t>(j) * width, static_cast<std::size_t>(width));
    screen_changed();
}

void print_char(std::uint8_t ch) {
    const std::uint8_t* glyph = kFont8x8[ch];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) machine.screen[y][x] = (glyph[y] & (0x80 >> x)) ? machine.textColour : 0;
    screen_changed();
}

// ---------------------------------------------------------------- tones

void retire_tones(double now) {
    int done = 0;
    while (done < machine.toneCount) {
        const Tone& t = machine.tones[done];
        if (t.start + t.ticks > now) break;
        ++done;
    }
    if (done == 0) return;
    for (int i = done; i < machine.toneCount; ++i) machine.tones[i - done] = machine.tones[i];
    machine.toneCount -= done;
}

void play_tone(int16 frequency, float duration) {
    if (frequency < 37) fatal("Illegal function call", "tone of " + std::to_string(frequency) + " Hz");
    if (duration < 0) fatal("Illegal function call", "negative tone duration");
    const long long count = round_half_even(static_cast<long double>(duration) * 22);
    if (count == 0) return;
    const int ticks = static_cast<int>(count + count / 2);
    // Wait until at most one tone is waiting and the sounding one is nearly done.
    for (;;) {
        const double now = host.now();
        retire_tones(now);
        if (machine.toneCount == 0) break;
        const Tone& sounding = machine.tones[0];
        const double left = sounding.start + sounding.ticks - now;
        const int waiting = machine.toneCount - 1;
        if (waiting <= 1 && left <= 1) break;
        host.wait_until(left > 1 ? now + (left - 1) : sounding.start + sounding.ticks);
    }
    const double now = host.now();
    double start = now;
    if (machine.toneCount > 0) {
        const Tone& last = machine.tones[machine.toneCount - 1];
        start = std::max(now, last.start + last.ticks);
    }
    machine.tones[machine.toneCount++] = Tone{frequency, ticks, start};
    host.tone_queued(frequency, ticks, start);
    if (observers.tone_queued) observers.tone_queued(frequency, ticks);
}

// ---------------------------------------------------------------- keyboard

Observers observers;

bool push_key(Key key) {
    if (observers.key_offered) observers.key_offered(key);
    if (machine.keyCount == kKeyBufferSize) return false;
    machine.keys[(machine.keyHead + machine.keyCount) % kKeyBufferSize] = key;
    ++machine.keyCount;
    return true;
}

int keys_waiting() { return machine.keyCount; }

std::string read_key() {
    if (observers.key_read) observers.key_read();
    if (machine.keyCount == 0) return {};
    const Key key = machine.keys[machine.keyHead];
    machine.keyHead = (machine.keyHead + 1) % kKeyBufferSize;
    --machine.keyCount;
    if (key.code == 0) return std::string{'\0', key.scan};
    return std::string(1, key.code);
}

// ---------------------------------------------------------------- clock

void wait_seconds(float seconds) {
    const long double n = seconds;
    const long long ticks = round_half_even(18 * n + n / 5);
    host.wait_key_down(static_cast<double>(ticks) * kSystemTickSeconds);
}

void wait_ticks(double ticks) { host.wait_until(host.now() + ticks); }

// ---------------------------------------------------------------- random

float random_unit() {
    machine.randomState = (machine.randomState * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(machine.randomState) / 16777216.0f;
}

// ---------------------------------------------------------------- files

static TextFile& file_slot(int16 number) {
    if (number < 1 || number > 2) fatal("Bad file number", "file number " + std::to_string(number));
    return machine.files[number];
}

std::string gameFolder;

// The game names its files as the current folder's; they are read from
// gameFolder, which keeps the user's own current folder for everything else.
static std::string game_file_path(const char* name) {
    if (gameFolder.empty() || name[0] == '/') return name;
    std::string path = gameFolder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path == "/" ? path + name : path + "/" + name;
}

static const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// Opens for reading with the message a level designer needs for each
// failure. Only a regular file is read: a pipe or a device may never end.
static std::FILE* open_for_reading(const char* gameName) {
    const std::string path = game_file_path(gameName);
    const char* name = path.c_str();
    struct stat info {};
    if (::stat(name, &info) != 0) {
        if (errno == ENOTDIR) fatal("Path not found", name);
        if (errno == EACCES) fatal("Permission denied", name);
        const char* slash = std::strrchr(name, '/');
        if (slash && errno == ENOENT) {
            // Missing file, or missing folder on the way to it?
            const std::string folder(name, static_cast<std::size_t>(slash - name));
            struct stat dir {};
            if (!folder.empty() && (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)))
                fatal("Path not found", name);
        }
        fatal("File not found", name);
    }
    if (S_ISDIR(info.st_mode)) fatal("Path/File access error", path + " is a folder");
    if (!S_ISREG(info.st_mode)) fatal("Bad file name", path + " is " + kind_of(info.st_mode) + ", not a file");
    // Not waiting for a writer, in case a pipe took the file's place since.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fatal(errno == EACCES ? "Permission denied" : "File not found", name);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fatal("Bad file name", path + " is not a file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        fatal("File not found", name);
    }
    return f;
}

void open_text(const char* name, int16 number) {
    TextFile& slot = file_slot(number);
    if (slot.file) fatal("File already open", name);
    slot = TextFile{};
    slot.file = open_for_reading(name);
    slot.name = name;
}

void close_text(int16 number) {
    if (number < 1 || number > 2) return;
    TextFile& slot = machine.files[number];
    if (slot.file) std::fclose(slot.file);
    slot = TextFile{};
}

static void close_all_files() {
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
}

// Next byte of a text file; a byte 26 ends it for good.
static int next_byte(TextFile& f) {
    if (f.pushedBack >= 0) {
        const int c = f.pushedBack;
        f.pushedBack = -1;
        return c;
    }
    if (f.ended) return EOF;
    const int c = getc_unlocked(f.file);  // one thread reads: no lock per byte
    if (c == EOF || c == 26) {
        f.ended = true;
        return EOF;
    }
    return c;
}

static int peek_byte(TextFile& f) {
    if (f.pushedBack < 0) f.pushedBack = next_byte(f);
    return f.pushedBack;
}

// A field's number, taken a character at a time as the field is read, so a
// field of any length is decided in a few bytes. Decimal digits stay exact:
// the value is 0.d1d2d3... x 10^point, of which only the first digits can
// matter to a 16-bit result and its rounding; the rest only count as zero or not.
constexpr int kKeptDigits = 8;
constexpr long long kExponentCap = 1'000'000'000'000'000;  // far past any field a file can hold

struct NumberScan {
    enum Stage : std::uint8_t { Start, Signed, Ampersand, Based, Whole, Fraction, ExpMark, ExpSigned, ExpDigits, Stopped };
    Stage stage = Start;
    bool negative = false;
    int base = 0;          // 8 or 16 after an ampersand, 0 for decimal
    long based = 0;        // held at 65536 once past 16 bits
    char digits[kKeptDigits] = {};  // the first significant decimal digits
    int kept = 0;
    bool restNonZero = false;  // a non-zero digit past those kept
    long long point = 0;
    bool expNegative = false;
    long long exponent = 0;
};

static bool is_exponent_mark(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

static int digit_in_base(char c, int base) {
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

static void take_decimal_digit(NumberScan& n, int d, bool afterPoint) {
    if (n.kept == 0 && d == 0) {
        if (afterPoint) --n.point;  // 0.05: the zeros move the point, not the digits
        return;
    }
    if (n.kept < kKeptDigits) n.digits[n.kept++] = static_cast<char>(d);
    else if (d != 0) n.restNonZero = true;
    if (!afterPoint) ++n.point;
}

// One character of the field, tabs, CR and LF already left out.
static void scan_char(NumberScan& n, char c) {
    using S = NumberScan;
    const int decimal = digit_in_base(c, 10);
    switch (n.stage) {
        case S::Start:
            if (c == '+' || c == '-') { n.negative = c == '-'; n.stage = S::Signed; return; }
            [[fallthrough]];
        case S::Signed:
            if (c == '&') { n.stage = S::Ampersand; return; }
            if (c == '.') { n.stage = S::Fraction; return; }
            if (decimal < 0) break;
            n.stage = S::Whole;
            take_decimal_digit(n, decimal, false);
            return;
        case S::Ampersand:
            n.base = 8;
            n.stage = S::Based;
            if (c == 'h' || c == 'H') { n.base = 16; return; }
            if (c == 'o' || c == 'O') return;
            [[fallthrough]];
        case S::Based: {
            const int d = digit_in_base(c, n.base);
            if (d < 0) break;
            n.based = std::min(n.based * n.base + d, 65536L);
            return;
        }
        case S::Whole:
            if (c == '.') { n.stage = S::Fraction; return; }
            [[fallthrough]];
        case S::Fraction:
            if (is_exponent_mark(c)) { n.stage = S::ExpMark; return; }
            if (decimal < 0) break;
            take_decimal_digit(n, decimal, n.stage == S::Fraction);
            return;
        case S::ExpMark:
            if (c == '+' || c == '-') { n.expNegative = c == '-'; n.stage = S::ExpSigned; return; }
            [[fallthrough]];
        case S::ExpSigned:
        case S::ExpDigits:
            if (decimal < 0) break;
            n.stage = S::ExpDigits;
            n.exponent = std::min(n.exponent * 10 + decimal, kExponentCap);
            return;
        case S::Stopped:
            return;
    }
    n.stage = S::Stopped;  // the number ends at the first character that does not fit
}

static int16 scanned_value(const NumberScan& n, const char* fileName) {
    auto overflow = [&] { fatal("Overflow", fileName ? fileName : ""); };
    long long v = 0;
    if (n.base != 0) {
        if (n.based > 65535) overflow();
        v = n.based > 32767 ? n.based - 65536 : n.based;  // the 16-bit pattern, as hex and octal constants read
    } else if (n.kept != 0) {
        const long long point = n.point + (n.expNegative ? -n.exponent : n.exponent);
        if (point > 5) overflow();  // 100000 or more
        if (point < 0) return 0;    // below 0.1
        const int whole = static_cast<int>(point);
        const int kept = std::min(n.kept, kKeptDigits);  // as it always is; said for the compiler
        for (int i = 0; i < whole; ++i) v = v * 10 + (i < kept ? n.digits[i] : 0);
        const int half = whole < kept ? n.digits[whole] : 0;
        bool beyond = n.restNonZero;
        for (int i = whole + 1; i < kept; ++i) beyond = beyond || n.digits[i] != 0;
        if (half > 5 || (half == 5 && (beyond || v % 2 == 1))) ++v;  // nearest, ties to even
    }
    if (n.negative) v = -v;
    if (v < -32768 || v > 32767) overflow();
    return static_cast<int16>(v);
}

int16 read_int(int16 number) {
    TextFile& f = file_slot(number);
    if (!f.file) fatal("Bad file mode", "file " + std::to_string(number) + " is not open");
    int c = next_byte(f);
    while (c == ' ') c = next_byte(f);
    if (c == EOF)
        fatal("Input past end of file",
              std::string(f.name ? f.name : "") + " after " + std::to_string(f.fieldsRead) + " numbers");

    NumberScan scan;
    bool afterBareLf = false;
    int ender = EOF;
    for (;; c = next_byte(f)) {
        if (c == EOF || c == ',' || c == ' ') { ender = c; break; }
        if (c == '\r') {
            if (afterBareLf) { afterBareLf = false; continue; }
            ender = c;
            break;
        }
        if (c == 0) continue;  // dropped as if it were not there
        afterBareLf = c == '\n';
        if (c == '\t' || c == '\n') continue;  // ignored by the conversion
        scan_char(scan, static_cast<char>(c));
    }

    if (ender == ' ') {
        int d = peek_byte(f);
        while (d == ' ') { next_byte(f); d = peek_byte(f); }
        if (d == ',') next_byte(f);
        else if (d == '\r') { next_byte(f); ender = '\r'; }
    }
    if (ender == '\r' && peek_byte(f) == '\n') next_byte(f);

    ++f.fieldsRead;
    return scanned_value(scan, f.name);
}

std::size_t load_image_file(const char* name, std::uint8_t* destination, std::size_t capacity) {
    std::FILE* file = open_for_reading(name);
    std::uint8_t header[7];
    const std::size_t got = std::fread(header, 1, 7, file);
    if (got < 7) {
        std::fclose(file);
        fatal("Bad file mode", std::string(name) + " is shorter than its 7-byte header");
    }
    const std::size_t length = header[5] | (header[6] << 8);
    if (length > capacity) {
        std::fclose(file);
        fatal("Bad file mode", std::string(name) + ": data block of " + std::to_string(length) +
                                   " bytes exceeds the " + std::to_string(capacity) + "-byte buffer");
    }
    const std::size_t read = std::fread(destination, 1, length, file);
    std::fclose(file);
    if (read < length)
        fatal("Bad file mode", std::string(name) + " holds " + std::to_string(read) + " of its " +
                                   std::to_string(length) + " data bytes");
    return length;
}

// ---------------------------------------------------------------- end

void report_fatal_to_stderr(const FatalError& error) {
    std::fprintf(stderr, "%s\n%s\n", error.message, kHitAnyKey);
    if (!error.detail.empty()) std::fprintf(stderr, "(%s)\n", error.detail.c_str());
    std::fflush(stderr);
}

void end_program() {
    close_all_files();
    host.silence();
    host.program_ending();
    if (observers.program_ending) observers.program_ending();
    throw ProgramExit{0};
}

// ---------------------------------------------------------------- marks

void mark_level_loaded() {
    host.level_loaded();
    if (observers.level_loaded) observers.level_loaded();
}

void mark_title_shown() {
    host.title_shown();
    if (observers.title_shown) observers.title_shown();
}

void mark_frame_begin() {
    host.frame_begin();
    if (observers.frame_begin) observers.frame_begin();
}

void mark_frame_end() {
    host.frame_end();
    if (observers.frame_end) observers.frame_end();
}
