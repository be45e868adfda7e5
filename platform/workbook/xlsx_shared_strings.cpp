/*
 * Builds the string table from parse events: the text of each si element is gathered, decoded and
 * checked against the bound, then joined to one buffer when the element closes.
 */
#include "platform/workbook/xlsx_shared_strings.h"

#include "platform/workbook/workbook_error.h"
#include "platform/workbook/xlsx_ooxml.h"

namespace velorin::workbook::xlsx {

void SharedStrings::start(std::string_view name, const char**) {
    if (name == "si") {
        inItem_ = true;
        phonetic_ = 0;
        current_.clear();
    } else if (name == "t") {
        // Phonetic text under rPh is left out; the t elements of rich text runs join into one
        // item.
        capture_ = inItem_ && phonetic_ == 0;
    } else if (name == "rPh") {
        ++phonetic_;
    }
}

void SharedStrings::end(std::string_view name) {
    if (name == "t") {
        capture_ = false;
    } else if (name == "rPh") {
        if (phonetic_ > 0) --phonetic_;
    } else if (name == "si" && inItem_) {
        inItem_ = false;
        decodeEscapes(current_);
        if (blob_.size() + current_.size() > maxBytes_)
            throw WorkbookError(display_ + ": the shared strings of " + part_ + " hold more than " +
                                std::to_string(maxBytes_ >> 20) + " MiB of text, more than is read");
        // Taken before the append, even for an empty item, so indexes stay aligned: "ab", "", "c"
        // give 0, 2, 2, and finish() adds 3.
        offsets_.push_back(blob_.size());
        blob_ += current_;
    }
}

}  // namespace velorin::workbook::xlsx
