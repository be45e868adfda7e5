// The streaming XML parse of a zip part (expat): elements and text go to an
// XmlHandler as the part unpacks; a handler may hand the content of one
// element to a ContentScanner, a faster reader of plain markup, which reads
// on from the same part. Document type declarations are refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/workbook/package/zip_package.h"

namespace velorin::workbook::xml {

using package::PartInput;
using package::ZipPackage;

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

// Reads one element's content in place of expat, as a fast path for the bulk
// of a part (see XmlHandler::handOff).
class ContentScanner {
public:
    virtual ~ContentScanner() = default;
    // `element` is the element's name as the tag has it (prefix included),
    // `first` the bytes right after its start tag; the rest comes from `in`.
    // True when the element was read up to its end tag; false when the
    // scanner met something it leaves to expat, and the whole part is then to
    // be parsed again by expat alone.
    virtual bool scan(std::string_view element, std::string_view first, PartInput& in) {
        (void)element;
        (void)first;
        (void)in;
        return false;
    }
    // The same, reading the content in place: it starts at in.held(). By
    // default the bytes held are copied out and handed to scan().
    virtual bool scanInPlace(std::string_view element, PartInput& in);
};

std::string_view localName(const char* qualified);
// Value of the attribute whose local name is `name` (prefix ignored), or null.
const char* attribute(const char** atts, std::string_view name);

// Streams `part` of `pkg` through `h`. Returns false when the part is missing.
// Throws WorkbookError for damaged XML or a document type declaration.
bool parsePart(const ZipPackage& pkg, const std::string& part, XmlHandler& h);

enum class Outcome { Missing, Parsed, ScannerDeclined };
// The same, handing the content of the element `h` asks for to `scanner`
// when the part is plain UTF-8.
Outcome parsePart(const ZipPackage& pkg, const std::string& part, XmlHandler& h, ContentScanner& scanner);

// Streams a file that is one XML document (not a zip part, such as a flat
// OpenDocument file) through `h`, under the same bounds as a part. Throws
// WorkbookError for damaged XML or a document type declaration.
void parseFile(const WorkbookFile& file, XmlHandler& h);

}  // namespace velorin::workbook::xml
