#include "platform/game_files.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

#include "os/os.h"
#include "platform/machine.h"

GameFileSource gameFileSource;

static TextFile& file_slot(int16 number) {
    if (number < 1 || number > 2) fatal("Bad file number", "file number " + std::to_string(number));
    return machine.files[number];
}

// Opens for reading with the message a level designer needs for each
// failure. Only a regular file is read: a pipe or a device may never end.
static std::FILE* open_for_reading(const std::string& path) {
    os::OpenFailure why;
    std::FILE* file = os::open_for_reading(path, why);
    if (file) return file;
    const auto was = [&](std::errc error) { return why.error == static_cast<int>(error); };
    const char* denied = was(std::errc::permission_denied) ? "Permission denied" : "File not found";
    if (why.kind == os::Kind::Missing) {  // not there, or not to be looked at
        if (was(std::errc::not_a_directory) || (was(std::errc::no_such_file_or_directory) && why.folderMissing))
            fatal("Path not found", path);
        fatal(denied, path);
    }
    if (why.kind == os::Kind::Folder) fatal("Path/File access error", path + " is a folder");
    if (why.kind != os::Kind::File) fatal("Bad file name", path + " is " + os::kind_name(why.kind) + ", not a file");
    fatal(denied, path);
}

// A held file, or the message the disk gives for the same name: the held
// names are a tree of folders as the disk's are.
static const std::string& held_file(const HeldFiles& files, const std::string& name) {
    if (const auto it = files.find(name); it != files.end()) return it->second;
    auto holds_below = [&](const std::string& folder) {
        const auto it = files.lower_bound(folder);
        return it != files.end() && it->first.compare(0, folder.size(), folder) == 0;
    };
    if (!name.empty() && holds_below(name.back() == '/' ? name : name + "/"))
        fatal("Path/File access error", name + " is a folder");
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos && slash > 0 && !holds_below(name.substr(0, slash + 1))) fatal("Path not found", name);
    fatal("File not found", name);
}

namespace {

// A game file open for reading: on the disk, or held in memory.
struct GameFile {
    std::string where;  // what messages name: its path on the disk, or its name held
    std::FILE* file = nullptr;
    std::string_view held;
    std::size_t at = 0;

    std::size_t take(std::uint8_t* to, std::size_t n) {
        if (file) return std::fread(to, 1, n, file);
        n = std::min(n, held.size() - at);
        if (n) std::memcpy(to, held.data() + at, n);
        at += n;
        return n;
    }
    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

GameFile open_game_file(const char* gameName) {
    std::string name = gameName;
    if (gameFileSource.names)
        if (const auto it = gameFileSource.names->find(name); it != gameFileSource.names->end()) name = it->second;
    GameFile f;
    if (gameFileSource.held) {
        f.held = held_file(*gameFileSource.held, name);
        f.where = name;
    } else {
        f.where = os::join_path(gameFileSource.folder, name);
        f.file = open_for_reading(f.where);
    }
    return f;
}

// Where each text file is, for its messages while it is open.
std::string textFileWhere[3];

}  // namespace

void open_text(const char* name, int16 number) {
    TextFile& slot = file_slot(number);
    if (slot.open) fatal("File already open", name);
    const GameFile f = open_game_file(name);
    slot = TextFile{};
    slot.open = true;
    slot.file = f.file;
    slot.next = reinterpret_cast<const std::uint8_t*>(f.held.data());
    slot.end = slot.next + f.held.size();
    textFileWhere[number] = f.where;
    slot.name = textFileWhere[number].c_str();
}

void close_text(int16 number) {
    if (number < 1 || number > 2) return;
    TextFile& slot = machine.files[number];
    if (slot.file) std::fclose(slot.file);
    slot = TextFile{};
}

void close_text_files() {
    for (int i = 1; i <= 2; ++i) close_text(static_cast<int16>(i));
}

// A file on the disk is read a piece at a time into its number's buffer,
// and then byte by byte as the bytes held in memory are.
constexpr std::size_t kPieceBytes = 4096;
static std::uint8_t pieces[3][kPieceBytes];

static int next_piece(TextFile& f) {
    if (!f.file) return EOF;
    std::uint8_t* piece = pieces[&f - machine.files];
    const std::size_t got = std::fread(piece, 1, kPieceBytes, f.file);
    if (got == 0) return EOF;
    f.next = piece + 1;
    f.end = piece + got;
    return piece[0];
}

// Next byte of a text file; a byte 26 ends it for good.
static int next_byte(TextFile& f) {
    if (f.ended) return EOF;
    const int c = f.next != f.end ? *f.next++ : next_piece(f);
    if (c == EOF || c == 26) {
        f.ended = true;
        return EOF;
    }
    return c;
}

// The next byte, left where it is: it was taken from just before `next`.
static int peek_byte(TextFile& f) {
    const int c = next_byte(f);
    if (c != EOF) --f.next;
    return c;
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
    if (!f.open) fatal("Bad file mode", "file " + std::to_string(number) + " is not open");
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
    GameFile file = open_game_file(name);
    std::uint8_t header[7];
    const std::size_t got = file.take(header, 7);
    if (got < 7) {
        file.close();
        fatal("Bad file mode", file.where + " is shorter than its 7-byte header");
    }
    const std::size_t length = header[5] | (header[6] << 8);
    if (length > capacity) {
        file.close();
        fatal("Bad file mode", file.where + ": data block of " + std::to_string(length) +
                                   " bytes exceeds the " + std::to_string(capacity) + "-byte buffer");
    }
    const std::size_t read = file.take(destination, length);
    file.close();
    if (read < length)
        fatal("Bad file mode", file.where + " holds " + std::to_string(read) + " of its " +
                                   std::to_string(length) + " data bytes");
    return length;
}
