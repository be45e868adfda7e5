/*
 * Loads a workbook's BIFF stream into memory, from a compound file or from a file that is itself
 * the stream. loadWorkbookStream checks the path, then picks the route by the first eight bytes,
 * not by the file's extension. The compound route uses libgsf, whose log messages pass through a
 * handler installed once per process and a counter kept per thread. Failures detected here leave
 * through fail as a WorkbookError, while GPtr and ReaderScope undo on the way out what was set up.
 */
#include "platform/workbook/xls_compound.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "platform/workbook/format_readers.h"
#include "platform/workbook/workbook_reader.h"

namespace velorin::workbook::xls {

namespace {

constexpr std::array<unsigned char, 8> kOle2Signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Being noreturn, it lets callers go on as if the tested condition held, and lets
// loadWorkbookStream end without a return.
[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw WorkbookError(displayName(path) + ": " + why);
}

// Drops one reference, not necessarily the last. Taking void* lets the same deleter serve GsfInput
// and GsfInfile.
struct GObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Frees the error, so the caller must not use its pointer afterwards; the callers here throw at
// once. A null error still gives a usable text.
std::string takeMessage(GError* err) {
    std::string msg = err && err->message ? err->message : "unknown fault";
    if (err) g_error_free(err);
    return msg;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter as well: std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A bare BIFF stream starts with a BOF record: 0x09 then 0x00, 0x02, 0x04 or 0x08.
bool looksLikeBiffStream(const unsigned char* head, std::size_t n) {
    return n >= 4 && head[0] == 0x09 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04 || head[1] == 0x08);
}

std::vector<std::uint8_t> readWholeFile(const std::string& path, std::uintmax_t size) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Asking for exactly size bytes makes a file that has shrunk since it was measured fail here,
    // instead of leaving zeros at the end.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        fail(path, "the file cannot be read");
    return bytes;
}

// libgsf reports what it finds wrong in a compound file through GLib's log.
// While this reader runs, those reports are dropped: the reader turns the
// failure into its own error, and the program writes nothing else to the
// console. Messages from anyone else go on to GLib's default handler.
thread_local int insideReader = 0;

void filterLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    // The counter belongs to the thread, so messages logged by other threads outside a read still
    // get through.
    if (insideReader > 0 && !(level & G_LOG_LEVEL_ERROR)) return;
    g_log_default_handler(domain, level, message, data);
}

// The destructor also runs when fail throws, so an error cannot leave the thread's messages muted.
// A count, unlike a flag, allows scopes to nest.
struct ReaderScope {
    ReaderScope() { ++insideReader; }
    ~ReaderScope() { --insideReader; }
};

void prepareGsf() {
    static std::once_flag ready;
    std::call_once(ready, [] {
        gsf_init();
        // GLib passes fatal and recursive messages to a handler only if these two flags are in its
        // mask. G_LOG_LEVEL_ERROR is left out, so such messages keep GLib's own handling.
        auto levels =
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                        G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {static_cast<const char*>(nullptr), "libgsf", "libgsf:msole", "GLib", "GLib-GObject"})
            g_log_set_handler(domain, levels, filterLog, nullptr);
    });
}

std::vector<std::uint8_t> readCompoundStream(const std::string& path, std::uintmax_t fileSize) {
    prepareGsf();
    // Declared before the GLib objects and so destroyed after them, which keeps messages logged
    // while they are released muted too.
    ReaderScope scope;

    GError* err = nullptr;
    GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &err));
    if (!input) fail(path, "the file cannot be opened (" + takeMessage(err) + ")");
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (!ole) fail(path, "the compound file is damaged (" + takeMessage(err) + ")");

    // Find the workbook stream; names are compared without regard to case,
    // as Excel does.
    int children = gsf_infile_num_children(ole.get());
    int workbookIndex = -1, bookIndex = -1;
    bool encryptedPackage = false;
    for (int i = 0; i < children; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (!name) continue;
        // The first match of each name wins. Workbook holds BIFF8 and Book the older BIFF5, so a
        // file with Book at index 0 and Workbook at index 3 is read from index 3.
        if (workbookIndex < 0 && equalsIgnoreCase(name, "Workbook"))
            workbookIndex = i;
        else if (bookIndex < 0 && equalsIgnoreCase(name, "Book"))
            bookIndex = i;
        else if (equalsIgnoreCase(name, "EncryptedPackage"))
            encryptedPackage = true;
    }
    int index = workbookIndex >= 0 ? workbookIndex : bookIndex;
    if (index < 0) {
        // Looked at only when neither stream was found. Password-protected .xlsx files are
        // compound files with an entry of this name.
        if (encryptedPackage)
            fail(path, "the workbook is encrypted with a password, and Velorin cannot read encrypted workbooks");
        fail(path,
             "this compound file holds no readable workbook stream: it is not an Excel workbook, or it is damaged");
    }
    GPtr<GsfInput> stream(gsf_infile_child_by_index(ole.get(), index));
    if (!stream) fail(path, "the compound file is damaged (its workbook stream cannot be opened)");
    // The type alone does not settle it, as a plain stream may also be a GsfInfile. Its child
    // count is then -1, while a storage reports 0 or more.
    if (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0)
        fail(path, "the compound file is damaged (its workbook stream is a storage)");

    gsf_off_t size = gsf_input_size(stream.get());
    // A stream's sectors are distinct sectors of the file, so a stream cannot
    // be larger than the file: a larger size is a damaged directory entry.
    if (size < 0 || static_cast<std::uintmax_t>(size) > fileSize)
        fail(path, "the compound file is damaged (its workbook stream claims more bytes than the file holds)");
    // The check above caps this allocation at the file's size and rules out a negative size, which
    // the cast would turn into a huge one.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A stream of 150000 bytes is read as 65536, 65536 and 18928. An empty stream skips the
        // loop and gives an empty vector.
        std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1 << 16);
        if (!gsf_input_read(stream.get(), chunk, bytes.data() + done))
            fail(path, "the compound file is damaged (its workbook stream cannot be read to its end)");
        done += chunk;
    }
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> loadWorkbookStream(const std::string& path) {
    if (path.empty()) fail(path, "the path is empty");
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) fail(path, "the file does not exist");
    // Tested before the size is asked for, so that a folder gets its own message and not a general
    // read failure.
    if (std::filesystem::is_directory(status)) fail(path, "this is a folder, not a workbook file");
    std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
    if (ec) fail(path, "the file cannot be read");

    std::array<unsigned char, 8> head{};
    std::size_t got = 0;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) fail(path, "the file cannot be opened");
        in.read(reinterpret_cast<char*>(head.data()), head.size());
        // A short file is no error yet: got holds the real count and the rest of head stays zero,
        // so both tests below check got before trusting the bytes.
        got = static_cast<std::size_t>(in.gcount());
    }
    if (got == head.size() && std::equal(head.begin(), head.end(), kOle2Signature.begin()))
        return readCompoundStream(path, fileSize);
    if (looksLikeBiffStream(head.data(), got)) return readWholeFile(path, fileSize);
    // An empty file matches neither signature and arrives here, where it gets a clearer message
    // than the general one.
    if (fileSize == 0) fail(path, "the file is empty, not a workbook");
    fail(path, "this is not an Excel workbook (neither a compound file nor a BIFF stream)");
}

}  // namespace velorin::workbook::xls
