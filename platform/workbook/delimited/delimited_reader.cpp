#include "platform/workbook/delimited/delimited_reader.h"

#include <array>
#include <string_view>

#include "platform/workbook/base/file_bytes.h"

namespace velorin::workbook::delimited {

namespace {

// The extensions of delimited text, and the delimiter each fixes (0: sniffed).
struct TextExtension {
    std::string_view extension;
    char delimiter;
};
constexpr std::array kTextExtensions = {
    TextExtension{".csv", 0},
    TextExtension{".tsv", '\t'},
    TextExtension{".txt", 0},
};
// The bytes looked at when the file is opened, to refuse a binary file at once.
constexpr std::size_t kOpenCheckBytes = 64 * 1024;

const TextExtension* extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return nullptr;
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const TextExtension& e : kTextExtensions)
        if (e.extension == ext) return &e;
    return nullptr;
}

class OpenedText final : public OpenedWorkbook {
public:
    OpenedText(const WorkbookFile& file, const Limits& limits) : file_(file), limits_(limits) {
        const std::string head = FileBytes(file).head(kOpenCheckBytes);
        const bool utf16 = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
        if (!utf16 && head.find('\0') != std::string::npos) file.fail(kBinaryMessage);
        sheets_.push_back({sheetNameOf(file.name()), false});
    }

    void readSheet(std::size_t, CellSink& sink) override {
        const TextExtension* e = extensionOf(file_.name());
        readText(file_, e ? e->delimiter : 0, limits_, sink);
    }

private:
    const WorkbookFile& file_;
    Limits limits_;
};

}  // namespace

bool hasTextExtension(const WorkbookFile& file) { return extensionOf(file.name()) != nullptr; }

std::string sheetNameOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file, const Limits& limits) {
    return std::make_unique<OpenedText>(file, limits);
}

std::unique_ptr<OpenedWorkbook> open(const WorkbookFile& file) { return open(file, Limits{}); }

}  // namespace velorin::workbook::delimited
