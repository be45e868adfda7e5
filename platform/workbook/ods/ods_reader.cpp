// The OpenDocument reader's entry points: the package told by its mimetype
// entry, refused when encrypted, its tables listed when it is opened, and a
// table read by the fast scanner with expat as its fallback; the flat
// document by expat alone.
#include "platform/workbook/ods/ods_reader.h"

#include <cstring>
#include <unordered_set>

#include "platform/workbook/base/file_bytes.h"
#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/ods/ods_content.h"
#include "platform/workbook/ods/ods_scanner.h"
#include "platform/workbook/package/xml_stream.h"
#include "platform/workbook/package/zip_package.h"

namespace velorin::workbook::ods {

namespace {

const std::string kContent = "content.xml";
const std::string kMimetype = "mimetype";
const std::string kManifest = "META-INF/manifest.xml";
// What every OpenDocument media type starts with.
constexpr std::string_view kOpenDocumentType = "application/vnd.oasis.opendocument.";
// The most bytes of the mimetype entry looked at: media types are short.
constexpr std::size_t kMaxMimetypeBytes = 256;
// The bytes read from the start of a file to find the root element of a flat
// document: LibreOffice's root start tag, with its namespace declarations,
// takes about 3 KB.
constexpr std::size_t kFlatSniffBytes = 64 * 1024;
// A zip's local file header: signature, fields, then the entry's name.
constexpr std::size_t kLocalHeaderBytes = 30;

std::string_view trimmedType(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
    return s;
}

bool isSpreadsheetType(std::string_view type) { return type == kSpreadsheetType || type == kTemplateType; }

std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// The content of a stored "mimetype" entry at the start of the file, as the
// format asks writers to put it; "" when the file does not start so.
std::string firstEntryMimetype(const WorkbookFile& file) {
    const std::string h = FileBytes(file).head(kLocalHeaderBytes + kMimetype.size() + kMaxMimetypeBytes);
    if (h.size() < kLocalHeaderBytes + kMimetype.size() || le(h, 0, 4) != 0x04034B50) return {};
    const std::uint32_t method = le(h, 8, 2), size = le(h, 18, 4), nameLength = le(h, 26, 2), extra = le(h, 28, 2);
    if (method != 0 || nameLength != kMimetype.size() || h.compare(kLocalHeaderBytes, nameLength, kMimetype) != 0)
        return {};
    const std::size_t from = kLocalHeaderBytes + nameLength + extra;
    if (size == 0 || size > kMaxMimetypeBytes || from + size > h.size()) return {};
    return h.substr(from, size);
}

// The content of the package's "mimetype" entry, wherever it is; "" without one.
std::string packageMimetype(const package::ZipPackage& pkg) {
    if (!pkg.has(kMimetype)) return {};
    package::PartInput in(pkg, kMimetype);
    std::vector<char> buf(package::PartInput::kChunkBytes);
    const std::size_t n = in.read(buf.data());
    return std::string(buf.data(), std::min(n, kMaxMimetypeBytes));
}

// Finds <manifest:encryption-data> in the manifest.
class ManifestHandler : public xml::XmlHandler {
public:
    bool encrypted = false;
    void start(std::string_view name, const char**) override {
        if (name == "encryption-data") encrypted = done = true;
    }
    void end(std::string_view) override {}
};

std::vector<SheetInfo> sheetsOf(const std::vector<TableInfo>& tables, const std::unordered_set<std::string>& hidden) {
    std::vector<SheetInfo> sheets;
    sheets.reserve(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // A table without a name (no writer makes one) gets the name a new sheet gets.
        std::string name = tables[i].name.empty() ? "Sheet" + std::to_string(i + 1) : tables[i].name;
        sheets.push_back({std::move(name), hidden.count(tables[i].style) > 0});
    }
    return sheets;
}

class OpenedOds final : public OpenedWorkbook {
public:
    OpenedOds(const WorkbookFile& file, const Limits& limits, Parser parser)
        : limits_(limits), parser_(parser), pkg_(file, limits.maxPartBytes) {
        const std::string type(trimmedType(packageMimetype(pkg_)));
        if (!isSpreadsheetType(type))
            file.fail("this is an OpenDocument file of another kind (" + type + "), not a spreadsheet");
        ManifestHandler manifest;
        xml::parsePart(pkg_, kManifest, manifest);
        if (manifest.encrypted) file.fail("the spreadsheet is encrypted with a password, which is not supported");
        if (!pkg_.has(kContent)) file.fail("the OpenDocument package is damaged (content.xml is missing)");
        list();
    }

    void readSheet(std::size_t index, CellSink& sink) override {
        std::uint64_t passedOn = 0;
        if (parser_ != Parser::ExpatOnly) {
            TableCells cells(sink, limits_, pkg_.display(), kContent);
            ContentWalk walk{nullptr, &cells, index};
            ContentHandler handler(walk, true);
            SpreadsheetScanner scanner(walk);
            const xml::Outcome outcome = xml::parsePart(pkg_, kContent, handler, scanner);
            if (outcome != xml::Outcome::ScannerDeclined) return checkFound(walk);
            checkScannerAlone();
            passedOn = cells.emitted();
        }
        SkipFirstCells rest(sink, passedOn);
        TableCells cells(rest, limits_, pkg_.display(), kContent);
        ContentWalk walk{nullptr, &cells, index};
        ContentHandler handler(walk, false);
        xml::parsePart(pkg_, kContent, handler);
        checkFound(walk);
    }

private:
    void list() {
        std::vector<TableInfo> tables;
        ContentWalk walk{&tables};
        ContentHandler handler(walk, parser_ != Parser::ExpatOnly);
        SpreadsheetScanner scanner(walk);
        if (parser_ != Parser::ExpatOnly) {
            if (xml::parsePart(pkg_, kContent, handler, scanner) != xml::Outcome::ScannerDeclined)
                return void(sheets_ = sheetsOf(tables, handler.hiddenStyles()));
            checkScannerAlone();
        }
        tables.clear();
        ContentHandler again(walk, false);
        xml::parsePart(pkg_, kContent, again);
        sheets_ = sheetsOf(tables, again.hiddenStyles());
    }

    void checkScannerAlone() const {
        if (parser_ == Parser::ScannerOnly)
            throw WorkbookError(pkg_.display() + ": the fast scanner gave up on content.xml");
    }

    void checkFound(const ContentWalk& walk) const {
        if (!walk.found) throw WorkbookError(pkg_.display() + ": the sheet is no longer in content.xml");
    }

    Limits limits_;
    Parser parser_;
    package::ZipPackage pkg_;
};

// The flat document: one XML file, read by expat.
class OpenedFlatOds final : public OpenedWorkbook {
public:
    OpenedFlatOds(const WorkbookFile& file, const Limits& limits) : file_(file), limits_(limits) {
        std::vector<TableInfo> tables;
        ContentWalk walk{&tables};
        ContentHandler handler(walk, false);
        xml::parseFile(file_, handler);
        sheets_ = sheetsOf(tables, handler.hiddenStyles());
    }

    void readSheet(std::size_t index, CellSink& sink) override {
        TableCells cells(sink, limits_, file_.name(), "the document");
        ContentWalk walk{nullptr, &cells, index};
        ContentHandler handler(walk, false);
        xml::parseFile(file_, handler);
        if (!walk.found) file_.fail("the sheet is no longer in the document");
    }

private:
    const WorkbookFile& file_;
    Limits limits_;
};

// Skips the XML declaration, comments, processing instructions and white
// space before the root element; the offset of its '<', or npos.
std::size_t rootStart(std::string_view s) {
    std::size_t i = s.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
        if (i >= s.size() || s[i] != '<') return std::string_view::npos;
        const std::string_view rest = s.substr(i);
        std::size_t end;
        if (rest.starts_with("<?"))
            end = s.find("?>", i);
        else if (rest.starts_with("<!--"))
            end = s.find("-->", i);
        else if (rest.starts_with("<!DOCTYPE")) {
            // A document type declaration: passed over here, so that the
            // file is taken for what its root says and the XML reader
            // refuses the declaration with a message that says so.
            end = i + 9;
            int depth = 0;
            char quote = 0;
            for (; end < s.size(); ++end) {
                const char ch = s[end];
                if (quote) {
                    if (ch == quote) quote = 0;
                } else if (ch == '"' || ch == '\'') {
                    quote = ch;
                } else if (ch == '[') {
                    ++depth;
                } else if (ch == ']') {
                    --depth;
                } else if (ch == '>' && depth <= 0) {
                    break;
                }
            }
            if (end >= s.size()) return std::string_view::npos;
            i = end + 1;
            continue;
        } else if (rest.starts_with("<!"))
            return std::string_view::npos;
        else
            return i;
        if (end == std::string_view::npos) return std::string_view::npos;
        i = end + 2;
    }
}

}  // namespace

bool looksLikeOds(const WorkbookFile& file) {
    if (!package::looksLikeZip(file.head())) return false;
    try {
        std::string type = firstEntryMimetype(file);
        if (type.empty()) {
            // Not first or not stored, as some zip tools leave it: the zip's own directory.
            const package::ZipPackage pkg(file);
            type = packageMimetype(pkg);
        }
        return trimmedType(type).starts_with(kOpenDocumentType);
    } catch (const WorkbookError&) {
        return false;  // no readable zip: the .xlsx reader says what is wrong with it
    }
}

bool looksLikeFlatOds(const WorkbookFile& file) {
    const std::string head = FileBytes(file).head(kFlatSniffBytes);
    const std::size_t root = rootStart(head);
    if (root == std::string_view::npos) return false;
    // The root's name, then its attributes up to the end of its start tag.
    std::size_t i = root + 1;
    const std::size_t nameFrom = i;
    while (i < head.size() && head[i] != ' ' && head[i] != '\t' && head[i] != '\n' && head[i] != '\r' &&
           head[i] != '>' && head[i] != '/')
        ++i;
    if (localPart(std::string_view(head).substr(nameFrom, i - nameFrom)) != "document") return false;
    for (;;) {
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\n' || head[i] == '\r')) ++i;
        const std::size_t eq = head.find('=', i);
        if (i >= head.size() || head[i] == '>' || head[i] == '/' || eq == std::string::npos || eq + 1 >= head.size())
            return false;
        std::string_view name = std::string_view(head).substr(i, eq - i);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\n'))
            name.remove_suffix(1);
        std::size_t q = eq + 1;
        while (q < head.size() && (head[q] == ' ' || head[q] == '\t' || head[q] == '\n' || head[q] == '\r')) ++q;
        const char quote = q < head.size() ? head[q] : '\0';
        const std::size_t close = head.find(quote, q + 1);
        if ((quote != '"' && quote != '\'') || close == std::string::npos) return false;
        const std::string_view value = std::string_view(head).substr(q + 1, close - q - 1);
        if (localPart(name) == "mimetype") return isSpreadsheetType(value);
        i = close + 1;
    }
}

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file, const Limits& limits, Parser parser) {
    return std::make_unique<OpenedOds>(file, limits, parser);
}

std::unique_ptr<OpenedWorkbook> openFlat(const WorkbookFile& file, const Limits& limits) {
    return std::make_unique<OpenedFlatOds>(file, limits);
}

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file) { return open(file, Limits{}); }
std::unique_ptr<OpenedWorkbook> openFlat(const WorkbookFile& file) { return openFlat(file, Limits{}); }

}  // namespace velorin::workbook::ods
