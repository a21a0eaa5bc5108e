#include "run/snapshot_io.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr std::uint32_t kFormat = 1;

struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool ok = true;
    bool take(void* to, std::size_t n) {
        if (!ok || bytes.size() - at < n) return ok = false;
        std::memcpy(to, bytes.data() + at, n);
        at += n;
        return true;
    }
};

template <class T>
void put(std::string& out, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>, "give this piece of state its own put and get");
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
void get(Reader& in, T& v) {
    static_assert(std::is_trivially_copyable_v<T>, "give this piece of state its own put and get");
    in.take(&v, sizeof v);
}

void put(std::string& out, const Machine& m) {
    Machine copy = m;
    for (TextFile& f : copy.files) f = TextFile{};  // never open between frames
    out.append(reinterpret_cast<const char*>(&copy), sizeof copy);
}

void get(Reader& in, Machine& m) {
    in.take(&m, sizeof m);
    for (TextFile& f : m.files) f = TextFile{};
}

void put(std::string& out, const std::string& s) {
    put(out, static_cast<std::uint32_t>(s.size()));
    out += s;
}

void get(Reader& in, std::string& s) {
    std::uint32_t n = 0;
    get(in, n);
    if (!in.ok || n > 64 || in.bytes.size() - in.at < n) {
        in.ok = false;
        return;
    }
    s.assign(in.bytes, in.at, n);
    in.at += n;
}

void put(std::string& out, const PlayerState& p) {
    put(out, p.facing);
    put(out, p.jumpFrames);
    put(out, p.gravityTick);
    put(out, p.lastKey);
}

void get(Reader& in, PlayerState& p) {
    get(in, p.facing);
    get(in, p.jumpFrames);
    get(in, p.gravityTick);
    get(in, p.lastKey);
}

// The closing text is set only when the game is ending, never between frames.
void put(std::string& out, const char* const& text) { put(out, static_cast<std::uint8_t>(text != nullptr)); }

void get(Reader& in, const char*& text) {
    std::uint8_t set = 0;
    get(in, set);
    if (set) in.ok = false;
    text = nullptr;
}

}  // namespace

std::uint64_t snapshot_layout() {
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(kFormat);
#define ZD_SIZE(type, name) mix(sizeof(type));
    ZD_RUN_STATE(ZD_SIZE)
#undef ZD_SIZE
    return h;
}

std::string snapshot_bytes(const Snapshot& s) {
    std::string out;
    out.reserve(sizeof s);
#define ZD_PUT(type, name) put(out, s.name);
    ZD_RUN_STATE(ZD_PUT)
#undef ZD_PUT
    return out;
}

bool snapshot_from_bytes(const std::string& bytes, Snapshot& s) {
    Reader in{bytes};
#define ZD_GET(type, name) get(in, s.name);
    ZD_RUN_STATE(ZD_GET)
#undef ZD_GET
    return in.ok && in.at == bytes.size();
}
