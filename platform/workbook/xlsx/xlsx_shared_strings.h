// The shared-string table of an .xlsx workbook (xl/sharedStrings.xml): all
// texts in one buffer, looked up by index as the sheet's cells name them.
// Its bounds are checked as the texts are collected, so that a part that
// passes one fails before the memory is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/package/xml_stream.h"

namespace velorin::workbook::xlsx {

class SharedStrings : public xml::XmlHandler {
public:
    struct Bounds {
        std::uint64_t maxBytes;    // text held by the whole table (below 4 GiB)
        std::uint64_t maxItems;    // strings in the table
        std::uint64_t maxOneText;  // bytes of one string
    };
    // Past a bound the parse fails with a WorkbookError naming `display` and `part`.
    SharedStrings(std::string display, std::string part, Bounds bounds);

    void start(std::string_view name, const char**) override;
    void end(std::string_view name) override;
    void text(const char* s, int len) override;

    // Closes the table after the parse (or without one, when the workbook has none).
    void finish() { offsets_.push_back(static_cast<std::uint32_t>(blob_.size())); }
    std::size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
    std::string_view at(std::size_t i) const {
        return std::string_view(blob_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

private:
    [[noreturn]] void tooMuch(const std::string& what) const;

    std::string display_, part_;
    Bounds bounds_;
    std::string blob_;
    std::vector<std::uint32_t> offsets_;  // start of string i in blob_ (the bytes are bounded below 4 GiB)
    std::string current_;
    bool inItem_ = false, capture_ = false;
    int phonetic_ = 0;
};

}  // namespace velorin::workbook::xlsx
