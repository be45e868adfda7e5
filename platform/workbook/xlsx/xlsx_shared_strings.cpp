#include "platform/workbook/xlsx/xlsx_shared_strings.h"

#include <algorithm>

#include "platform/workbook/base/workbook_error.h"
#include "platform/workbook/xlsx/xlsx_ooxml.h"

namespace velorin::workbook::xlsx {

namespace {

// The offsets are 32-bit, so the table's text stays below 4 GiB whatever bound is asked for.
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;

}  // namespace

SharedStrings::SharedStrings(std::string display, std::string part, Bounds bounds)
    : display_(std::move(display)), part_(std::move(part)), bounds_(bounds) {
    bounds_.maxBytes = std::min(bounds_.maxBytes, kMaxOffset);
}

void SharedStrings::tooMuch(const std::string& what) const {
    throw WorkbookError(display_ + ": the shared strings of " + part_ + " hold " + what + ", more than is read");
}

void SharedStrings::start(std::string_view name, const char**) {
    if (name == "si") {
        if (offsets_.size() >= bounds_.maxItems) tooMuch("more than " + std::to_string(bounds_.maxItems) + " strings");
        inItem_ = true;
        phonetic_ = 0;
        current_.clear();
    } else if (name == "t") {
        capture_ = inItem_ && phonetic_ == 0;
    } else if (name == "rPh") {
        ++phonetic_;
    }
}

void SharedStrings::text(const char* s, int len) {
    if (!capture_) return;
    const auto n = static_cast<std::size_t>(len);
    if (current_.size() + n > bounds_.maxOneText) tooMuch("a string of more than " + sizeText(bounds_.maxOneText));
    if (blob_.size() + current_.size() + n > bounds_.maxBytes)
        tooMuch("more than " + sizeText(bounds_.maxBytes) + " of text");
    current_.append(s, n);
}

void SharedStrings::end(std::string_view name) {
    if (name == "t") {
        capture_ = false;
    } else if (name == "rPh") {
        if (phonetic_ > 0) --phonetic_;
    } else if (name == "si" && inItem_) {
        inItem_ = false;
        decodeEscapes(current_);  // never longer than what it decodes
        offsets_.push_back(static_cast<std::uint32_t>(blob_.size()));
        blob_ += current_;
    }
}

}  // namespace velorin::workbook::xlsx
