#include "platform/workbook/xlsx_package.h"

#include <expat.h>
#include <zip.h>

#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/utf8.h"

namespace velorin::workbook::xlsx {

namespace {

constexpr int kChunkBytes = static_cast<int>(PartInput::kChunkBytes);

struct ParseContext {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    std::exception_ptr failure;
    bool doctype = false;
    bool halted = false;
    // Hand-off to a content scanner: allowed while the part is plain UTF-8.
    bool scannable = false;
    const char* chunk = nullptr;   // the chunk expat is parsing
    std::uint64_t chunkStart = 0;  // its offset in the part
    std::uint64_t handOffAt = 0;   // offset of the content handed off; 0: none
    std::string handOffName;       // the element whose content it is
};

void halt(ParseContext* c) {
    if (!c->halted) {
        c->halted = true;
        XML_StopParser(c->parser, XML_FALSE);
    }
}

// After a start tag whose content the handler asks for: hands off unless the
// tag is an empty-element tag ("<x/>") or its end lies before the chunk.
void handOff(ParseContext* c, const XML_Char* name) {
    c->handler->handOff = false;
    if (!c->scannable) return;
    const XML_Index at = XML_GetCurrentByteIndex(c->parser);
    const int count = XML_GetCurrentByteCount(c->parser);
    if (at < 0 || count <= 0) return;
    const std::uint64_t end = static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(count);
    if (end < c->chunkStart + 2) return;
    const char* tagEnd = c->chunk + (end - c->chunkStart);
    if (tagEnd[-1] != '>' || tagEnd[-2] == '/') return;
    c->handOffAt = end;
    c->handOffName = name;
    halt(c);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* c = static_cast<ParseContext*>(data);
    if (c->halted) return;
    try {
        c->handler->start(localName(name), atts);
    } catch (...) {
        c->failure = std::current_exception();
    }
    if (c->failure || c->handler->done)
        halt(c);
    else if (c->handler->handOff)
        handOff(c, name);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto* c = static_cast<ParseContext*>(data);
    if (c->halted) return;
    try {
        c->handler->end(localName(name));
    } catch (...) {
        c->failure = std::current_exception();
    }
    if (c->failure || c->handler->done) halt(c);
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
    auto* c = static_cast<ParseContext*>(data);
    if (c->halted) return;
    try {
        c->handler->text(s, len);
    } catch (...) {
        c->failure = std::current_exception();
        halt(c);
    }
}

// Document type declarations (and with them entity definitions) are refused:
// no workbook part needs one, and they are the way to entity bombs.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* c = static_cast<ParseContext*>(data);
    c->doctype = true;
    halt(c);
}

void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    auto* c = static_cast<ParseContext*>(data);
    c->doctype = true;
    halt(c);
}

// Only UTF-8 parts are handed to a content scanner.
void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
    auto* c = static_cast<ParseContext*>(data);
    if (encoding && strcasecmp(encoding, "UTF-8") != 0) c->scannable = false;
}

struct ParserGuard {
    XML_Parser p;
    ~ParserGuard() { XML_ParserFree(p); }
};
}  // namespace

std::string_view localName(const char* qualified) {
    // One pass: the part after the last colon, and its length.
    const char* start = qualified;
    const char* p = qualified;
    for (; *p; ++p)
        if (*p == ':') start = p + 1;
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

const char* attribute(const char** atts, std::string_view name) {
    for (const char** a = atts; a[0] != nullptr; a += 2)
        if (localName(a[0]) == name) return a[1];
    return nullptr;
}

Package::Package(const std::string& path, std::string display, Limits limits)
    : display_(std::move(display)), limits_(limits) {
    int err = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (zip_ == nullptr) {
        switch (err) {
        case ZIP_ER_NOENT: throw WorkbookError(display_ + ": the file does not exist");
        case ZIP_ER_OPEN:
        case ZIP_ER_READ: throw WorkbookError(display_ + ": the file cannot be read");
        case ZIP_ER_MEMORY: throw WorkbookError(display_ + ": not enough memory to open the zip package");
        default: {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            std::string why = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            throw WorkbookError(display_ + ": the zip package is damaged (" + why + ")");
        }
        }
    }
}

Package::~Package() {
    if (zip_) zip_discard(zip_);
}

std::int64_t Package::locate(const std::string& part) const {
    std::int64_t i = zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE);
    if (i < 0 && part.find('/') != std::string::npos) {
        // A few writers store entries with backslashes.
        std::string alt = part;
        for (char& ch : alt)
            if (ch == '/') ch = '\\';
        i = zip_name_locate(zip_, alt.c_str(), ZIP_FL_NOCASE);
    }
    return i;
}

bool Package::has(const std::string& part) const { return locate(part) >= 0; }

void Package::zipFailure(const std::string& part, int code) const {
    switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: throw WorkbookError(display_ + ": the workbook is encrypted");
    case ZIP_ER_COMPNOTSUPP:
        throw WorkbookError(display_ + ": " + part + " is compressed by a method that is not supported");
    case ZIP_ER_MEMORY: throw WorkbookError(display_ + ": not enough memory to unpack " + part);
    default: {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw WorkbookError(display_ + ": the zip package is damaged (" + part + ": " + why + ")");
    }
    }
}

PartInput::PartInput(const Package& pkg, const std::string& part) : pkg_(pkg), part_(part) {
    const std::int64_t index = pkg.locate(part);
    if (index < 0) return;
    file_ = zip_fopen_index(pkg.zip_, static_cast<zip_uint64_t>(index), 0);
    if (file_ == nullptr) pkg.zipFailure(part, zip_error_code_zip(zip_get_error(pkg.zip_)));
}

PartInput::~PartInput() {
    if (file_) zip_fclose(file_);
}

std::size_t PartInput::read(char* dst) {
    const zip_int64_t n = zip_fread(file_, dst, kChunkBytes);
    if (n < 0) pkg_.zipFailure(part_, zip_error_code_zip(zip_file_get_error(file_)));
    total_ += static_cast<std::uint64_t>(n);
    const std::uint64_t cap = pkg_.limits().maxPartBytes;
    if (total_ > cap)
        throw WorkbookError(pkg_.display() + ": " + part_ + " unpacks to more than " + std::to_string(cap >> 20) +
                            " MiB, more than a workbook part may hold (a zip bomb?)");
    return static_cast<std::size_t>(n);
}

bool Package::parse(const std::string& part, XmlHandler& h) const {
    return parse(part, h, nullptr) != Outcome::Missing;
}

Package::Outcome Package::parse(const std::string& part, XmlHandler& h, ContentScanner& scanner) const {
    return parse(part, h, &scanner);
}

Package::Outcome Package::parse(const std::string& part, XmlHandler& h, ContentScanner* scanner) const {
    if (locate(part) < 0) return Outcome::Missing;
    PartInput input(*this, part);

    ParserGuard guard{XML_ParserCreate(nullptr)};  // the encoding comes from the document
    if (guard.p == nullptr) throw WorkbookError(display_ + ": not enough memory to read " + part);
    ParseContext ctx;
    ctx.parser = guard.p;
    ctx.handler = &h;
    ctx.scannable = scanner != nullptr;
    XML_SetUserData(guard.p, &ctx);
    XML_SetElementHandler(guard.p, onStart, onEnd);
    XML_SetCharacterDataHandler(guard.p, onText);
    XML_SetStartDoctypeDeclHandler(guard.p, onDoctype);
    XML_SetEntityDeclHandler(guard.p, onEntity);
    XML_SetXmlDeclHandler(guard.p, onXmlDecl);
    XML_SetParamEntityParsing(guard.p, XML_PARAM_ENTITY_PARSING_NEVER);

    for (;;) {
        auto* buf = static_cast<char*>(XML_GetBuffer(guard.p, kChunkBytes));
        if (buf == nullptr) throw WorkbookError(display_ + ": not enough memory to read " + part);
        const std::size_t n = input.read(buf);
        if (ctx.chunkStart == 0 && n >= 2) {
            // UTF-16 (a byte order mark or a zero byte in the first two) is left to expat.
            const auto b0 = static_cast<unsigned char>(buf[0]), b1 = static_cast<unsigned char>(buf[1]);
            if (b0 == 0 || b1 == 0 || (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) ctx.scannable = false;
        }
        ctx.chunk = buf;
        const XML_Status st = XML_ParseBuffer(guard.p, static_cast<int>(n), n == 0);
        if (ctx.failure) std::rethrow_exception(ctx.failure);
        if (ctx.doctype)
            throw WorkbookError(display_ + ": the XML of " + part +
                                " holds a document type declaration, which is refused");
        if (h.done) return Outcome::Parsed;
        if (ctx.handOffAt != 0) {
            const std::size_t from = static_cast<std::size_t>(ctx.handOffAt - ctx.chunkStart);
            const std::string_view first(buf + from, n - from);
            return scanner->scan(ctx.handOffName, first, input) ? Outcome::Parsed : Outcome::ScannerDeclined;
        }
        if (st == XML_STATUS_ERROR) {
            const XML_Error code = XML_GetErrorCode(guard.p);
            throw WorkbookError(display_ + ": the XML of " + part + " is damaged at line " +
                                std::to_string(XML_GetCurrentLineNumber(guard.p)) + " (" + XML_ErrorString(code) + ")");
        }
        if (n == 0) return Outcome::Parsed;
        ctx.chunkStart += n;
    }
}

std::string folderOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string relsPartOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(name) + ".rels";
}

std::string resolveTarget(std::string_view baseFolder, std::string_view target) {
    std::string decoded;
    decoded.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        char ch = target[i];
        if (ch == '%' && i + 2 < target.size()) {
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            const int hi = hex(target[i + 1]), lo = hex(target[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        decoded.push_back(ch == '\\' ? '/' : ch);
    }
    std::string full = !decoded.empty() && decoded[0] == '/' ? decoded.substr(1) : std::string(baseFolder) + decoded;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t slash = full.find('/', start);
        if (slash == std::string::npos) slash = full.size();
        std::string seg = full.substr(start, slash - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(std::move(seg));
        }
        start = slash + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('/');
        out += parts[i];
    }
    return out;
}

void decodeEscapes(std::string& s) {
    if (s.find("_x") == std::string::npos) return;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    auto unitAt = [&](std::size_t i) -> long {
        if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
        long v = 0;
        for (std::size_t k = 2; k < 6; ++k) {
            const int d = hex(s[i + k]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const long u = unitAt(i);
        if (u < 0) {
            out.push_back(s[i++]);
            continue;
        }
        std::uint32_t cp = static_cast<std::uint32_t>(u);
        i += 7;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const long lo = unitAt(i);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(lo) - 0xDC00);
                i += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    s.swap(out);
}

}  // namespace velorin::workbook::xlsx
