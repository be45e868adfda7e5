#include "platform/workbook/xls/xls_compound.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/workbook/xls/xls_records.h"

namespace velorin::workbook::xls {

namespace {

// Bytes of the workbook stream read from libgsf at a time.
constexpr std::size_t kReadChunkBytes = std::size_t{1} << 16;
// The largest bare BIFF stream (one outside a compound file) that is read:
// it is read whole, and the tools that write bare streams write small ones;
// a full BIFF8 sheet of numbers in MULRK records takes about 100 MiB.
constexpr std::uint64_t kMaxBareStreamBytes = std::uint64_t{256} << 20;

struct GObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct FileClose {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

std::string takeMessage(GError* err) {
    std::string msg = err && err->message ? err->message : "unknown fault";
    if (err) g_error_free(err);
    return msg;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// libgsf reports what it finds wrong in a compound file through GLib's log.
// While this reader runs, those reports are dropped: the reader turns the
// failure into its own error, and the program writes nothing else to the
// console. Messages from anyone else go on to GLib's default handler.
thread_local int insideReader = 0;

void filterLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    if (insideReader > 0 && !(level & G_LOG_LEVEL_ERROR)) return;
    g_log_default_handler(domain, level, message, data);
}

struct ReaderScope {
    ReaderScope() { ++insideReader; }
    ~ReaderScope() { --insideReader; }
};

void prepareGsf() {
    static std::once_flag ready;
    std::call_once(ready, [] {
        gsf_init();
        auto levels =
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                        G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {static_cast<const char*>(nullptr), "libgsf", "libgsf:msole", "GLib", "GLib-GObject"})
            g_log_set_handler(domain, levels, filterLog, nullptr);
    });
}

// The index of the workbook stream among the compound file's entries; names
// are compared without regard to case, as Excel does.
int findWorkbookStream(GsfInfile* ole, const WorkbookFile& file) {
    const int children = gsf_infile_num_children(ole);
    int workbookIndex = -1, bookIndex = -1;
    bool encryptedPackage = false;
    for (int i = 0; i < children; ++i) {
        const char* name = gsf_infile_name_by_index(ole, i);
        if (!name) continue;
        if (workbookIndex < 0 && equalsIgnoreCase(name, "Workbook"))
            workbookIndex = i;
        else if (bookIndex < 0 && equalsIgnoreCase(name, "Book"))
            bookIndex = i;
        else if (equalsIgnoreCase(name, "EncryptedPackage"))
            encryptedPackage = true;
    }
    const int index = workbookIndex >= 0 ? workbookIndex : bookIndex;
    if (index < 0) {
        if (encryptedPackage) file.fail(kEncryptedWorkbook);
        file.fail(
            "this compound file holds no readable workbook stream: it is not an Excel workbook, or it is damaged");
    }
    return index;
}

std::vector<std::uint8_t> readStream(GsfInput* stream, const WorkbookFile& file) {
    const gsf_off_t size = gsf_input_size(stream);
    // A stream's sectors are distinct sectors of the file, so a stream cannot
    // be larger than the file: a larger size is a damaged directory entry.
    if (size < 0 || static_cast<std::uint64_t>(size) > file.size())
        file.fail("the compound file is damaged (its workbook stream claims more bytes than the file holds)");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = std::min(bytes.size() - done, kReadChunkBytes);
        if (!gsf_input_read(stream, chunk, bytes.data() + done))
            file.fail("the compound file is damaged (its workbook stream cannot be read to its end)");
        done += chunk;
    }
    return bytes;
}

std::vector<std::uint8_t> readCompoundStream(const WorkbookFile& file) {
    prepareGsf();
    ReaderScope scope;

    // libgsf reads through a stream of its own on the open file, which this
    // reader closes after libgsf is done with it (keep_open).
    const std::unique_ptr<std::FILE, FileClose> stdio(file.openStream());
    if (!stdio) file.fail("the file cannot be opened");
    GPtr<GsfInput> input(gsf_input_stdio_new_FILE(file.path().c_str(), stdio.get(), TRUE));
    if (!input) file.fail("the file cannot be opened");
    GError* err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (!ole) file.fail("the compound file is damaged (" + takeMessage(err) + ")");

    const int index = findWorkbookStream(ole.get(), file);
    GPtr<GsfInput> stream(gsf_infile_child_by_index(ole.get(), index));
    if (!stream) file.fail("the compound file is damaged (its workbook stream cannot be opened)");
    if (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0)
        file.fail("the compound file is damaged (its workbook stream is a storage)");
    return readStream(stream.get(), file);
}

}  // namespace

bool isCompoundFile(std::span<const std::uint8_t> head) {
    return head.size() >= kOle2Signature.size() &&
           std::equal(kOle2Signature.begin(), kOle2Signature.end(), head.begin());
}

bool looksLikeXls(std::span<const std::uint8_t> head) { return isCompoundFile(head) || startsWithBof(head); }

std::vector<std::uint8_t> loadWorkbookStream(const WorkbookFile& file) {
    if (isCompoundFile(file.head())) return readCompoundStream(file);
    if (startsWithBof(file.head())) {
        if (file.size() > kMaxBareStreamBytes)
            file.fail("this bare BIFF stream (outside a compound file) holds " + std::to_string(file.size() >> 20) +
                      " MiB, more than the " + std::to_string(kMaxBareStreamBytes >> 20) + " MiB read");
        std::vector<std::uint8_t> bytes;
        if (!file.readAll(bytes)) file.fail("the file cannot be read");
        return bytes;
    }
    file.fail("this is not an Excel workbook (neither a compound file nor a BIFF stream)");
}

}  // namespace velorin::workbook::xls
