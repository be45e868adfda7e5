// The shared-string table of an .xlsx workbook (xl/sharedStrings.xml): all
// texts in one buffer, looked up by index as the sheet's cells name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook/xml_stream.h"

namespace velorin::workbook::xlsx {

class SharedStrings : public xml::XmlHandler {
public:
    // `maxBytes` bounds the text held; past it the parse fails with a
    // WorkbookError naming `display` and `part`.
    SharedStrings(std::string display, std::string part, std::uint64_t maxBytes)
        : display_(std::move(display)), part_(std::move(part)), maxBytes_(maxBytes) {}

    void start(std::string_view name, const char**) override;
    void end(std::string_view name) override;
    void text(const char* s, int len) override {
        if (capture_) current_.append(s, static_cast<std::size_t>(len));
    }

    // Closes the table after the parse (or without one, when the workbook has none).
    void finish() { offsets_.push_back(blob_.size()); }
    std::size_t size() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
    std::string_view at(std::size_t i) const {
        return std::string_view(blob_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

private:
    std::string display_, part_;
    std::uint64_t maxBytes_;
    std::string blob_;
    std::vector<std::size_t> offsets_;
    std::string current_;
    bool inItem_ = false, capture_ = false;
    int phonetic_ = 0;
};

}  // namespace velorin::workbook::xlsx
