#include "platform/workbook/package/xml_stream.h"

#include <expat.h>
#include <strings.h>

#include <cstdint>
#include <algorithm>
#include <exception>

#include "platform/workbook/base/file_bytes.h"
#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/base/workbook_file.h"

namespace velorin::workbook::xml {

namespace {

// The deepest nesting of elements taken in any part. Workbook parts nest a
// dozen levels at most; expat keeps every open element, so 20 million nested
// ones would take gigabytes.
constexpr int kMaxDepth = 4096;
// The most bytes expat may take in without reporting anything: one tag,
// comment or other piece of markup longer than this is refused, since expat
// holds it whole (text is reported as it comes and does not count).
constexpr std::uint64_t kMaxQuietBytes = std::uint64_t{16} << 20;

struct ParseContext {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    std::exception_ptr failure;
    bool doctype = false;
    bool halted = false;
    int depth = 0;             // elements open
    bool tooDeep = false;      // kMaxDepth was passed
    std::uint64_t events = 0;  // callbacks so far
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
    ++c->events;
    if (++c->depth > kMaxDepth) {
        c->tooDeep = true;
        halt(c);
        return;
    }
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
    ++c->events;
    --c->depth;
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
    ++c->events;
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

// Comments and processing instructions are passed over, but they count as
// markup reported.
void XMLCALL onComment(void* data, const XML_Char*) { ++static_cast<ParseContext*>(data)->events; }
void XMLCALL onProcessingInstruction(void* data, const XML_Char*, const XML_Char*) {
    ++static_cast<ParseContext*>(data)->events;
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

void setUp(XML_Parser p, ParseContext& ctx) {
    XML_SetUserData(p, &ctx);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onText);
    XML_SetStartDoctypeDeclHandler(p, onDoctype);
    XML_SetEntityDeclHandler(p, onEntity);
    XML_SetXmlDeclHandler(p, onXmlDecl);
    XML_SetCommentHandler(p, onComment);
    XML_SetProcessingInstructionHandler(p, onProcessingInstruction);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

// UTF-16 (a byte order mark or a zero byte in the first two) is left to expat.
bool looksLikeUtf16(const char* buf, std::size_t n) {
    if (n < 2) return false;
    const auto b0 = static_cast<unsigned char>(buf[0]), b1 = static_cast<unsigned char>(buf[1]);
    return b0 == 0 || b1 == 0 || (b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE);
}

[[noreturn]] void damaged(const ZipPackage& pkg, const std::string& part, XML_Parser p, const std::string& why) {
    throw WorkbookError(pkg.display() + ": the XML of " + part + " is damaged at line " +
                        std::to_string(XML_GetCurrentLineNumber(p)) + " (" + why + ")");
}

Outcome parse(const ZipPackage& pkg, const std::string& part, XmlHandler& h, ContentScanner* scanner) {
    if (!pkg.has(part)) return Outcome::Missing;
    const std::string& display = pkg.display();
    PartInput input(pkg, part);
    ParserGuard guard{XML_ParserCreate(nullptr)};  // the encoding comes from the document
    if (guard.p == nullptr) throw WorkbookError(display + ": not enough memory to read " + part);
    ParseContext ctx;
    ctx.parser = guard.p;
    ctx.handler = &h;
    ctx.scannable = scanner != nullptr;
    setUp(guard.p, ctx);
    std::uint64_t quiet = 0, eventsBefore = 0;
    for (;;) {
        // The bytes held, a chunk at a time, parsed where they lie.
        if (input.held().empty()) input.more();
        const char* buf = input.held().data();
        const std::size_t n = std::min(input.held().size(), PartInput::kChunkBytes);
        ctx.chunkStart = input.offset();
        if (ctx.chunkStart == 0 && looksLikeUtf16(buf, n)) ctx.scannable = false;
        ctx.chunk = buf;
        const XML_Status st = XML_Parse(guard.p, buf, static_cast<int>(n), n == 0);
        if (ctx.failure) std::rethrow_exception(ctx.failure);
        if (ctx.doctype)
            throw WorkbookError(display + ": the XML of " + part +
                                " holds a document type declaration, which is refused");
        if (ctx.tooDeep)
            damaged(pkg, part, guard.p, "elements nested more than " + std::to_string(kMaxDepth) + " deep");
        if (h.done) {
            input.drain();
            return Outcome::Parsed;
        }
        if (ctx.handOffAt != 0) {
            input.take(static_cast<std::size_t>(ctx.handOffAt - ctx.chunkStart));
            if (!scanner->scanInPlace(ctx.handOffName, input)) return Outcome::ScannerDeclined;
            input.drain();
            return Outcome::Parsed;
        }
        if (st == XML_STATUS_ERROR) damaged(pkg, part, guard.p, XML_ErrorString(XML_GetErrorCode(guard.p)));
        if (n == 0) return Outcome::Parsed;
        quiet = ctx.events == eventsBefore ? quiet + n : 0;
        eventsBefore = ctx.events;
        if (quiet > kMaxQuietBytes)
            damaged(
                pkg, part, guard.p,
                "a tag, comment or other markup runs over more than " + std::to_string(kMaxQuietBytes >> 20) + " MiB");
        input.take(n);
    }
}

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

bool ContentScanner::scanInPlace(std::string_view element, PartInput& in) {
    const std::string first(in.held());
    in.take(first.size());
    return scan(element, first, in);
}

bool parsePart(const ZipPackage& pkg, const std::string& part, XmlHandler& h) {
    return parse(pkg, part, h, nullptr) != Outcome::Missing;
}

Outcome parsePart(const ZipPackage& pkg, const std::string& part, XmlHandler& h, ContentScanner& scanner) {
    return parse(pkg, part, h, &scanner);
}

void parseFile(const WorkbookFile& file, XmlHandler& h) {
    const FileBytes bytes(file);
    ParserGuard guard{XML_ParserCreate(nullptr)};
    if (guard.p == nullptr) file.fail("not enough memory to read the document");
    ParseContext ctx;
    ctx.parser = guard.p;
    ctx.handler = &h;
    setUp(guard.p, ctx);
    const auto damagedAt = [&](const std::string& why) {
        file.fail("the XML is damaged at line " + std::to_string(XML_GetCurrentLineNumber(guard.p)) + " (" + why + ")");
    };
    std::uint64_t offset = 0, quiet = 0, eventsBefore = 0;
    for (;;) {
        auto* buf = static_cast<char*>(XML_GetBuffer(guard.p, static_cast<int>(PartInput::kChunkBytes)));
        if (buf == nullptr) file.fail("not enough memory to read the document");
        const std::size_t n = bytes.readAt(offset, buf, PartInput::kChunkBytes);
        offset += n;
        const XML_Status st = XML_ParseBuffer(guard.p, static_cast<int>(n), n == 0);
        if (ctx.failure) std::rethrow_exception(ctx.failure);
        if (ctx.doctype) file.fail("the XML holds a document type declaration, which is refused");
        if (ctx.tooDeep) damagedAt("elements nested more than " + std::to_string(kMaxDepth) + " deep");
        if (h.done) return;
        if (st == XML_STATUS_ERROR) damagedAt(XML_ErrorString(XML_GetErrorCode(guard.p)));
        if (n == 0) return;
        quiet = ctx.events == eventsBefore ? quiet + n : 0;
        eventsBefore = ctx.events;
        if (quiet > kMaxQuietBytes)
            damagedAt("a tag, comment or other markup runs over more than " + std::to_string(kMaxQuietBytes >> 20) +
                      " MiB");
    }
}

}  // namespace velorin::workbook::xml
