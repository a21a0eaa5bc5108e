/*
 * Ties an open stream to the replacement file behind it and decides which of the two survives. An
 * OutputFile goes through open_output, writes on its stream, then commit_output or abandon_output;
 * its error field carries a failure from one step to the next. write_whole_file runs that sequence
 * in one call, while the reading and message helpers keep no state.
 */
#include "run/run_files.h"

#include <cerrno>

bool open_output(OutputFile& out, const std::string& path) {
    out = OutputFile{};
    out.path = path;
    out.file = os::open_output(path, out.replacement, out.error);
    return out.file != nullptr;
}

bool commit_output(OutputFile& out) {
    // A write that failed already keeps the old file as it was.
    if (out.error) {
        abandon_output(out);
        return false;
    }
    // The pointers are cleared whether or not this succeeds, so the struct never keeps a stream
    // already handed over.
    out.error = os::commit_output(out.file, out.replacement, out.durable);
    out.file = nullptr;
    out.replacement = nullptr;
    return out.error == 0;
}

void abandon_output(OutputFile& out) {
    os::abandon_output(out.file, out.replacement);
    out.file = nullptr;
    out.replacement = nullptr;
}

bool write_whole_file(const std::string& path, const void* bytes, std::size_t size, int& error, bool durable) {
    OutputFile out;
    if (open_output(out, path)) {
        // Set after open_output, which resets the whole struct and would clear it.
        out.durable = durable;
        errno = 0;
        // Because errno was zeroed first, a short write that sets no reason becomes EIO, not some
        // older error. A size of 0 counts as success.
        if (std::fwrite(bytes, 1, size, out.file) != size) out.error = errno ? errno : EIO;
        if (out.error) abandon_output(out);
        else commit_output(out);
    }
    error = out.error;
    return error == 0;
}

bool read_whole_file(const std::string& path, std::string& bytes, std::size_t limit) {
    return os::read_file(path, limit, bytes).error == 0;
}

std::string read_refusal(const os::Read& r, std::size_t limit) {
    if (r.kind != os::Kind::File && r.kind != os::Kind::Missing) return std::string(os::kind_name(r.kind)) + ", not a file";
    if (r.error == EFBIG) {
        // 16u << 20 reads "16 MiB", while 1572864, one and a half, stays "1572864 bytes".
        const bool mebibytes = limit >= (1u << 20) && limit % (1u << 20) == 0;
        return "longer than " + (mebibytes ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes");
    }
    return os::error_text(r.error);
}

std::string shown(const std::string& text, std::size_t limit) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Tested only while text remains: with a limit of 3, "abc" is shown whole and "abcd"
        // becomes "abc...". An escape counts as one character, so the result can be longer than
        // the limit.
        if (characters == limit) return out + "...";
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 character at i, 0 when it is not one.
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
        // C1 controls are two bytes in UTF-8 and as dangerous as C0.
        const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (length == 0 || control) {
            static const char hex[] = "0123456789abcdef";
            // A broken sequence gives up one byte, and decoding starts afresh at the next.
            const std::size_t n = length ? length : 1;
            for (std::size_t k = 0; k < n; ++k) {
                const unsigned char b = static_cast<unsigned char>(text[i + k]);
                if (b == '\t') out += "\\t";
                else if (b == '\n') out += "\\n";
                else if (b == '\r') out += "\\r";
                else out += {'\\', 'x', hex[b >> 4], hex[b & 15]};
            }
            i += n;
        } else {
            // Doubled so that a backslash in the text can't pass for an escape made here.
            if (c == '\\') out += '\\';
            out.append(text, i, length);
            i += length;
        }
        ++characters;
    }
    return out;
}
