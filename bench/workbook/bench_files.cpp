#include "bench/workbook/bench_files.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace velorin::bench {

namespace {

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

void addText(zip_t* z, const std::string& name, const std::string& text) {
    void* copy = std::malloc(text.size() + 1);
    std::memcpy(copy, text.data(), text.size());
    zip_source_t* src = zip_source_buffer(z, copy, text.size(), 1);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add failed");
}

// Writes the part with `body` into a file beside `path` and adds that file;
// the file is removed once the package is written.
std::string addWritten(zip_t* z, const std::string& name, const std::string& path, std::size_t n,
                       const XlsxWriter::PartBody& body) {
    const std::string tmp = path + ".part" + std::to_string(n);
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp);
    body(f);
    std::fclose(f);
    zip_source_t* src = zip_source_file(z, tmp.c_str(), 0, -1);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add failed");
    return tmp;
}

}  // namespace

std::string cacheDir() {
    const char* env = std::getenv("VELORIN_BENCH_CACHE");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "velorin-bench";
    fs::create_directories(dir);
    return dir.string();
}

std::string cached(const std::string& name, const std::function<void(const std::string&)>& make) {
    const fs::path p = fs::path(cacheDir()) / name;
    if (!fs::exists(p)) {
        const std::string tmp = p.string() + ".making";
        make(tmp);
        fs::rename(tmp, p);
    }
    return p.string();
}

void writeOds(const std::string& path, const std::string& tableBody) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create " + path);
    addText(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip_set_file_compression(z, 0, ZIP_CM_STORE, 0);
    addText(z, "META-INF/manifest.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
            "<manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
            "</manifest:manifest>");
    addText(z, "content.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
            "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">" +
                tableBody + "</table:table></office:spreadsheet></office:body></office:document-content>");
    if (zip_close(z) < 0) throw std::runtime_error("cannot write " + path);
}

void XlsxWriter::addSheet(const std::string& name, PartBody body) { sheets_.emplace_back(name, std::move(body)); }
void XlsxWriter::setSharedStrings(PartBody body) { sst_ = std::move(body); }
void XlsxWriter::setWorkbookBody(PartBody body) { workbookBody_ = std::move(body); }

void XlsxWriter::write(const std::string& path) const {
    fs::remove(path);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create " + path);
    std::vector<std::string> temporaries;
    addText(z, "[Content_Types].xml",
            std::string(kDecl) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
    addText(z, "_rels/.rels",
            std::string(kDecl) + "<Relationships xmlns=\"" + kPkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string sheets, rels;
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sheets += "<sheet name=\"" + sheets_[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        temporaries.push_back(addWritten(z, "xl/worksheets/sheet" + n + ".xml", path, i, sheets_[i].second));
    }
    if (sst_) {
        rels +=
            std::string("<Relationship Id=\"rIdS\" Type=\"") + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        temporaries.push_back(addWritten(z, "xl/sharedStrings.xml", path, sheets_.size(), sst_));
    }
    const std::string wbHead = std::string(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">";
    if (workbookBody_) {
        temporaries.push_back(addWritten(z, "xl/workbook.xml", path, sheets_.size() + 1, [&](std::FILE* f) {
            std::fputs(wbHead.c_str(), f);
            workbookBody_(f);
            std::fputs("</workbook>", f);
        }));
    } else {
        addText(z, "xl/workbook.xml", wbHead + "<sheets>" + sheets + "</sheets></workbook>");
    }
    addText(z, "xl/_rels/workbook.xml.rels",
            std::string(kDecl) + "<Relationships xmlns=\"" + kPkgRel + "\">" + rels + "</Relationships>");
    if (zip_close(z) < 0) throw std::runtime_error("cannot write " + path);
    for (const std::string& t : temporaries) fs::remove(t);
}

void sheetStart(std::FILE* f) {
    std::fprintf(f, "%s<worksheet xmlns=\"%s\" xmlns:r=\"%s\"><sheetData>", kDecl, kMain, kRel);
}

void sheetEnd(std::FILE* f) { std::fputs("</sheetData></worksheet>", f); }

std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}

std::string biffRecord(std::uint16_t type, const std::string& data) {
    return le16(type) + le16(static_cast<std::uint16_t>(data.size())) + data;
}

std::string biffBof(std::uint16_t kind) {
    return biffRecord(0x0809, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6));
}

std::string biffWorkbook(const std::vector<std::pair<std::string, std::string>>& sheets) {
    const std::string eof = biffRecord(0x000A, "");
    auto boundsheet = [](std::uint32_t offset, const std::string& name) {
        return biffRecord(0x0085, le32(offset) + std::string("\0\0", 2) + static_cast<char>(name.size()) +
                                      std::string(1, '\0') + name);
    };
    std::string globals = biffBof(0x0005);
    std::size_t boundsheets = 0;
    for (const auto& s : sheets) boundsheets += boundsheet(0, s.first).size();
    std::size_t offset = globals.size() + boundsheets + eof.size();
    for (const auto& s : sheets) {
        globals += boundsheet(static_cast<std::uint32_t>(offset), s.first);
        offset += s.second.size();
    }
    globals += eof;
    for (const auto& s : sheets) globals += s.second;
    return globals;
}

std::string compoundFile(const std::string& streamIn) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
    std::string stream = streamIn;
    if (stream.size() < 4096) stream.resize(4096, '\0');  // no mini stream needed
    const std::size_t dataSectors = (stream.size() + 511) / 512;
    std::size_t fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + dataSectors) ++fatSectors;
    if (fatSectors > 109) throw std::runtime_error("stream too large for a compound file without DIFAT sectors");
    std::vector<std::uint32_t> fat(fatSectors, kFatSect);
    const auto dirSector = static_cast<std::uint32_t>(fat.size());
    fat.push_back(kEnd);
    const auto first = static_cast<std::uint32_t>(fat.size());
    for (std::size_t i = 0; i < dataSectors; ++i)
        fat.push_back(i + 1 < dataSectors ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
    fat.resize(fatSectors * 128, kFree);
    auto entry = [&](const std::u16string& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                     std::uint32_t size) {
        std::string e(128, '\0');
        for (std::size_t i = 0; i < name.size(); ++i) {
            e[2 * i] = static_cast<char>(name[i] & 0xFF);
            e[2 * i + 1] = static_cast<char>(name[i] >> 8);
        }
        const std::string len = le16(static_cast<std::uint16_t>((name.size() + 1) * 2));
        e.replace(64, 2, len);
        e[66] = static_cast<char>(type);
        e[67] = 1;  // black
        e.replace(68, 12, le32(kFree) + le32(kFree) + le32(child));
        e.replace(116, 8, le32(start) + le32(size));
        return e;
    };
    std::string dir = entry(u"Root Entry", 5, 1, kEnd, 0) +
                      entry(u"Workbook", 2, kFree, first, static_cast<std::uint32_t>(stream.size()));
    dir += std::string(2 * 128, '\0');
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += std::string(16, '\0') + le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6) + std::string(6, '\0');
    header += le32(0) + le32(static_cast<std::uint32_t>(fatSectors)) + le32(dirSector) + le32(0) + le32(4096) +
              le32(kEnd) + le32(0) + le32(kEnd) + le32(0);
    for (std::size_t i = 0; i < 109; ++i) header += le32(i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
    std::string out = header;
    for (std::uint32_t v : fat) out += le32(v);
    out += dir;
    stream.resize(dataSectors * 512, '\0');
    return out + stream;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(f);
}

}  // namespace velorin::bench
