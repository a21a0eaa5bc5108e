#include "run/snapshot_io.h"

#include <bit>
#include <cstddef>
#include <type_traits>

#include "platform/fnv.h"

namespace {

constexpr std::uint32_t kFormat = 2;

// Every member of every piece of the run's state, in the order the struct
// declares them: X for one a save's snapshot keeps, H for one it leaves to
// the host (the tone queue and the virtual clock run on the host's time;
// no file is open between frames). A member missing here fails the build.
#define ZD_FIELDS_Key(X, H) X(code) X(scan)
#define ZD_FIELDS_Machine(X, H)                                                                                  \
    X(screen) X(palette) X(screenVersion) X(paletteVersion) X(graphicsMode) X(textColour) X(keys) X(keyHead) \
    X(keyCount) H(tones) H(toneCount) H(files) X(randomState)
#define ZD_FIELDS_VirtualHost(X, H) H(clock) H(keyWaits) H(lastKeyWaitSeconds)
#define ZD_FIELDS_LiftRecord(X, H) X(col) X(row) X(rowStep)
#define ZD_FIELDS_WalkerRecord(X, H) X(col) X(row) X(colStep)
#define ZD_FIELDS_GameState(X, H)                                                                            \
    X(playerCol) X(playerRow) X(stepCol) X(stepRow) X(lives) X(cameraCol) X(cameraRow) X(cameraStep) \
    X(tileLayer) X(objectLayer) X(walkerLast) X(liftLast) X(prizesLeft) X(lifts) X(walkers)
#define ZD_FIELDS_PlayerState(X, H) X(facing) X(jumpFrames) X(gravityTick) X(lastKey)
#define ZD_FIELDS_LiftState(X, H) X(liftCursor) X(liftTick)
#define ZD_FIELDS_WalkerState(X, H) X(walkerCursor)
#define ZD_FIELDS_PulseState(X, H) X(pulseTick) X(pulseLevel)
#define ZD_FIELDS_Star(X, H) X(x) X(y) X(vx) X(vy) X(active)
#define ZD_FIELDS_Starfield(X, H) X(stars) X(starCursor)
#define ZD_FIELDS_ViewCache(X, H) X(lastTile) X(lastObject)
#define ZD_FIELDS_SessionState(X, H) X(frame) X(nextKey) X(titlePolls) X(onTitle)
#define ZD_FIELDS_TimelineState(X, H) X(keys)

struct Span {
    std::size_t offset, size, align;
};

constexpr std::size_t aligned(std::size_t at, std::size_t align) { return (at + align - 1) / align * align; }

// The members listed lie one after the other and fill the struct: none is
// left out (unless one fits a gap of padding exactly).
template <class T, std::size_t N>
constexpr bool fills(const Span (&spans)[N]) {
    std::size_t end = 0;
    for (const Span& s : spans) {
        if (s.offset != aligned(end, s.align)) return false;
        end = s.offset + s.size;
    }
    return aligned(end, alignof(T)) == sizeof(T);
}

template <class T>
struct Fields;

#define ZD_VISIT(m) visit(#m, offsetof(S, m), s.m);
#define ZD_SKIP(m)
#define ZD_SPAN(m) Span{offsetof(S, m), sizeof(S::m), alignof(decltype(S::m))},
#define ZD_FIELDS(T)                                                                     \
    template <>                                                                          \
    struct Fields<T> {                                                                   \
        using S = T;                                                                     \
        template <class Self, class Visit>                                               \
        static void kept(Self& s, Visit&& visit) {                                       \
            ZD_FIELDS_##T(ZD_VISIT, ZD_SKIP)                                             \
        }                                                                                \
        static constexpr Span spans[] = {ZD_FIELDS_##T(ZD_SPAN, ZD_SPAN)};               \
    };                                                                                   \
    static_assert(fills<T>(Fields<T>::spans), #T ": a member is missing from its list");

ZD_FIELDS(Key)
ZD_FIELDS(Machine)
ZD_FIELDS(VirtualHost)
ZD_FIELDS(LiftRecord)
ZD_FIELDS(WalkerRecord)
ZD_FIELDS(GameState)
ZD_FIELDS(PlayerState)
ZD_FIELDS(LiftState)
ZD_FIELDS(WalkerState)
ZD_FIELDS(PulseState)
ZD_FIELDS(Star)
ZD_FIELDS(Starfield)
ZD_FIELDS(ViewCache)
ZD_FIELDS(SessionState)
ZD_FIELDS(TimelineState)

#undef ZD_FIELDS
#undef ZD_SPAN
#undef ZD_SKIP
#undef ZD_VISIT

template <class T>
constexpr bool plain_v = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Numbers as this machine holds them (the layout names the byte order),
// a text with its length before it, a pointer only as set or not.
template <class T>
void put(std::string& out, const T& v) {
    if constexpr (plain_v<std::remove_all_extents_t<T>>) {
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if constexpr (std::is_array_v<T>) {
        for (const auto& e : v) put(out, e);
    } else if constexpr (std::is_same_v<T, std::string>) {
        put(out, static_cast<std::uint32_t>(v.size()));
        out += v;
    } else if constexpr (std::is_pointer_v<T>) {
        put(out, static_cast<std::uint8_t>(v != nullptr));
    } else {
        Fields<T>::kept(v, [&](const char*, std::size_t, const auto& member) { put(out, member); });
    }
}

struct Tag {
    std::uint64_t h = kFnv64Basis;
    void mix(std::uint64_t v) { h = fnv1a64_of(v, 8, h); }
    void mix(std::string_view text) { h = fnv1a64(text, fnv1a64_of(text.size(), 8, h)); }
};

// What a piece of state is, down to each member's name, offset and type.
template <class T>
void describe(Tag& tag) {
    if constexpr (std::is_enum_v<T>) {
        describe<std::underlying_type_t<T>>(tag);
    } else if constexpr (std::is_arithmetic_v<T>) {
        tag.mix(std::is_same_v<T, bool> ? "bool" : std::is_floating_point_v<T> ? "real" : std::is_signed_v<T> ? "int" : "unsigned");
        tag.mix(sizeof(T));
    } else if constexpr (std::is_array_v<T>) {
        tag.mix("array");
        tag.mix(std::extent_v<T>);
        describe<std::remove_extent_t<T>>(tag);
    } else if constexpr (std::is_same_v<T, std::string>) {
        tag.mix("text");
    } else if constexpr (std::is_pointer_v<T>) {
        tag.mix("pointer");
    } else {
        static const T sample{};
        tag.mix("struct");
        tag.mix(sizeof(T));
        Fields<T>::kept(sample, [&](const char* name, std::size_t offset, const auto& member) {
            tag.mix(name);
            tag.mix(offset);
            describe<std::remove_cvref_t<decltype(member)>>(tag);
        });
    }
}

}  // namespace

std::uint64_t snapshot_layout() {
    Tag tag;
    tag.mix(kFormat);
    tag.mix(std::endian::native == std::endian::little ? "little" : "big");
#define ZD_DESCRIBE(type, name) \
    tag.mix(#name);             \
    describe<type>(tag);
    ZD_RUN_STATE(ZD_DESCRIBE)
#undef ZD_DESCRIBE
    return tag.h;
}

std::string snapshot_bytes(const Snapshot& s) {
    std::string out;
    out.reserve(sizeof s);
#define ZD_PUT(type, name) put(out, s.name);
    ZD_RUN_STATE(ZD_PUT)
#undef ZD_PUT
    return out;
}
