// A pack's zip, read and written with libzip, the same library on every host.
#include <zip.h>

#include <ctime>
#include <memory>

#include "run/pack.h"
#include "run/run_files.h"

namespace {

// Unix file type bits, as they stand in the upper half of an entry's external attributes.
constexpr std::uint32_t kTypeMask = 0170000, kLinkType = 0120000, kFileType = 0100000;
constexpr std::time_t kEntryTime = 946728000;  // every entry's time, so a pack builds the same each time

struct ZipClose {
    // Archives held this way are open for reading only, so there is nothing to write back and
    // discarding is enough.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string error_words(zip_error_t* e) { return zip_error_strerror(e); }

std::string entry_said(const std::string& name) { return "entry \"" + shown(name) + "\""; }

}  // namespace

std::string read_zip(const std::string& bytes, HeldFiles& out) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller: the source reads them in place, so they must outlive
    // the archive, which ends with this function.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        const std::string why = "a damaged zip: " + error_words(&error);
        zip_error_fini(&error);
        return why;
    }
    std::unique_ptr<zip_t, ZipClose> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // An opened archive owns its source; after a failed opening it is still ours to free.
        zip_source_free(source);
        const std::string why = "a damaged zip: " + error_words(&error);
        zip_error_fini(&error);
        return why;
    }
    zip_error_fini(&error);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0) return "a damaged zip";
    if (static_cast<std::uint64_t>(count) > kPackMaxEntries)
        return "a zip of " + std::to_string(count) + " entries, more than the " + std::to_string(kPackMaxEntries) + " a pack may hold";
    HeldFiles held;
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The size is required because the bounds below and the buffer for the contents rest on
        // it.
        if (zip_stat_index(zip.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return "a damaged zip: entry " + std::to_string(i) + ": " + zip_strerror(zip.get());
        std::string name = st.name;
        const bool folder = !name.empty() && name.back() == '/';
        // A folder's entry ends in a slash, which plain_entry_name would refuse as an empty part.
        if (folder) name.pop_back();
        if (!plain_entry_name(name)) return entry_said(st.name) + " climbs out of the pack or is not a plain name";
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The upper 16 bits are read as a Unix mode only when the entry says it was made on Unix.
        if (zip_file_get_external_attributes(zip.get(), i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX &&
            ((attributes >> 16) & kTypeMask) == kLinkType)
            return entry_said(name) + " is a link";
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return entry_said(name) + " is encrypted";
        // Folders are checked like files but not held, so a folder with nothing in it leaves no
        // trace in OUT.
        if (folder) continue;
        total += st.size;
        // Both tests are needed: a stated size near the top of 64 bits could wrap the total round
        // to a small number, but fails the first test by itself.
        if (st.size > kPackMaxBytes || total > kPackMaxBytes)
            return "a zip expanding past " + std::to_string(kPackMaxBytes >> 20) + " MiB, the most a pack may hold";
        std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(zip.get(), i, 0));
        if (!entry) return "a damaged zip: " + entry_said(name) + ": " + zip_strerror(zip.get());
        std::string contents(static_cast<std::size_t>(st.size), '\0');
        std::size_t got = 0;
        for (;;) {
            char spare;
            // Once the contents are full, reading goes on into one spare byte. An entry that says
            // 5 bytes but yields a sixth brings GOT to 6 and is refused, and nothing is written
            // past the buffer.
            char* to = got < contents.size() ? contents.data() + got : &spare;
            const zip_int64_t n = zip_fread(entry.get(), to, got < contents.size() ? contents.size() - got : 1);
            if (n < 0) return "a damaged zip: " + entry_said(name) + ": " + zip_file_strerror(entry.get());
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
            if (got > contents.size()) return "a damaged zip: " + entry_said(name) + " is longer than it says";
        }
        if (got != contents.size()) return "a damaged zip: " + entry_said(name) + " is shorter than it says";
        if (!held.emplace(name, std::move(contents)).second) return entry_said(name) + " is in the zip twice";
    }
    for (const auto& [name, bytes] : held) {  // a file cannot also be a folder
        // With "a" held, the first name after "a/" is looked up; if that is "a/b", then "a" would
        // have to be both a file and a folder.
        const auto next = held.upper_bound(name + "/");
        if (next != held.end() && next->first.compare(0, name.size() + 1, name + "/") == 0)
            return entry_said(name) + " is a file and a folder";
    }
    out = std::move(held);
    return {};
}

std::string make_zip(const HeldFiles& files, std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer) return "cannot make a zip in memory";
    zip_source_keep(buffer);  // kept past zip_close, to read the bytes back
    std::string why;
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    // The map gives the files in order of name, so the entries come in the same order each time.
    for (auto it = files.begin(); zip && why.empty() && it != files.end(); ++it) {
        // The file's bytes are not copied, and are read only when zip_close packs them, so FILES
        // must stay unchanged until then.
        zip_source_t* s = zip_source_buffer(zip, it->second.data(), it->second.size(), 0);
        const zip_int64_t at = s ? zip_file_add(zip, it->first.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (at < 0) {
            // The archive takes the source over only when the file was added; otherwise it must be
            // freed here.
            if (s) zip_source_free(s);
            why = entry_said(it->first) + ": " + zip_strerror(zip);
            break;
        }
        const auto i = static_cast<zip_uint64_t>(at);
        // Compression, time and mode are set alike for every entry, so none of them depends on the
        // host's files. The mode goes in the upper 16 bits, where read_zip looks for it.
        if (zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 9) != 0 || zip_file_set_mtime(zip, i, kEntryTime, 0) != 0 ||
            zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, (kFileType | 0644u) << 16) != 0)
            why = entry_said(it->first) + ": " + zip_strerror(zip);
    }
    if (!zip) why = "cannot make a zip in memory";
    else if (!why.empty()) zip_discard(zip);
    else if (zip_close(zip) != 0) {
        // zip_close does the real writing. When it fails the archive stays open, so its message is
        // taken first and the archive then discarded.
        why = std::string("cannot make the zip: ") + zip_strerror(zip);
        zip_discard(zip);
    }
    zip_stat_t st;
    if (why.empty() && (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)) why = "cannot read the zip made";
    if (why.empty()) {
        bytes.resize(static_cast<std::size_t>(st.size));
        // A short read counts as a failure. BYTES has been resized by then, so it holds a zip only
        // when the result is "".
        if (zip_source_read(buffer, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)) why = "cannot read the zip made";
        zip_source_close(buffer);
    }
    // Gives back the reference added by zip_source_keep; an opened archive gives up its own in
    // zip_close or zip_discard.
    zip_source_free(buffer);
    return why;
}
