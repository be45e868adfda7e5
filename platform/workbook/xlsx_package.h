// The zip package of an .xlsx/.xlsm workbook and the streaming XML parse of
// its parts (libzip + expat). Internal to the .xlsx reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace velorin::workbook::xlsx {

// Bounds on what one workbook may make the reader do.
struct Limits {
    // The most bytes one part may unpack to. A sheet of a million rows and a
    // few columns is a few hundred megabytes; a zip bomb unpacks to far more.
    // Parts are streamed, so this bounds time, not memory.
    std::uint64_t maxPartBytes = std::uint64_t{4} << 30;
    // The most text the shared-string table may hold in memory.
    std::uint64_t maxSharedTextBytes = std::uint64_t{512} << 20;
};

// Handler of one part's XML. Element names arrive without their namespace
// prefix ("x:c" -> "c"); attributes are expat's name/value pairs, names with
// their prefixes.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const char** atts) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(const char* s, int len) {
        (void)s;
        (void)len;
    }
    // Set by a handler that has what it needs: the parse ends there, cleanly.
    bool done = false;
    // Set in start() by a handler that wants the element's content read by a
    // ContentScanner instead of expat (ignored when the parse has none).
    bool handOff = false;
};

class Package;

// The unpacked bytes of one part, read in the same chunks the expat parse
// reads, under the same size cap.
class PartInput {
public:
    // Bytes asked of the zip at a time.
    static constexpr std::size_t kChunkBytes = 128 * 1024;
    PartInput(const Package& pkg, const std::string& part);
    ~PartInput();
    PartInput(const PartInput&) = delete;
    PartInput& operator=(const PartInput&) = delete;
    // Reads the next chunk (at most kChunkBytes) into `dst`; 0 at the end of
    // the part. Throws WorkbookError on a damaged zip or past the size cap.
    std::size_t read(char* dst);

private:
    const Package& pkg_;
    const std::string& part_;
    ::zip_file* file_ = nullptr;
    std::uint64_t total_ = 0;
};

// Reads one element's content in place of expat, as a fast path for the bulk
// of a part (see XmlHandler::handOff).
class ContentScanner {
public:
    virtual ~ContentScanner() = default;
    // `element` is the element's name as the tag has it (prefix included),
    // `first` the bytes right after its start tag; the rest comes from `in`. True when the element was read up to its
    // end tag; false when the scanner met something it leaves to expat, and the whole part is then to be parsed again
    // by expat alone.
    virtual bool scan(std::string_view element, std::string_view first, PartInput& in) = 0;
};

std::string_view localName(const char* qualified);
// Value of the attribute whose local name is `name` (prefix ignored), or null.
const char* attribute(const char** atts, std::string_view name);

class Package {
public:
    // Opens the zip package; throws WorkbookError naming `display` on failure.
    Package(const std::string& path, std::string display, Limits limits = {});
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool has(const std::string& part) const;
    // Streams the part through `h`. Returns false when the part is missing.
    bool parse(const std::string& part, XmlHandler& h) const;
    enum class Outcome { Missing, Parsed, ScannerDeclined };
    // The same, handing the content of the element `h` asks for to `scanner`
    // when the part is plain UTF-8.
    Outcome parse(const std::string& part, XmlHandler& h, ContentScanner& scanner) const;
    const std::string& display() const { return display_; }
    const Limits& limits() const { return limits_; }

private:
    friend class PartInput;
    Outcome parse(const std::string& part, XmlHandler& h, ContentScanner* scanner) const;
    std::int64_t locate(const std::string& part) const;
    [[noreturn]] void zipFailure(const std::string& part, int code) const;

    ::zip* zip_ = nullptr;
    std::string display_;
    Limits limits_;
};

// A relationship target resolved against the folder of the part holding it
// ("xl/" + "worksheets/sheet1.xml"; "/xl/x.xml" is taken from the root).
std::string resolveTarget(std::string_view baseFolder, std::string_view target);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string relsPartOf(std::string_view part);
std::string folderOf(std::string_view part);

// Decodes the _xHHHH_ escapes spreadsheet writers use for characters XML
// cannot carry (Excel stores a carriage return as _x000D_), in place.
void decodeEscapes(std::string& s);

}  // namespace velorin::workbook::xlsx
