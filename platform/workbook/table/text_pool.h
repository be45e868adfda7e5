// Texts stored one after another in one buffer and looked up by index: the
// texts of a worksheet table (shared by its columns) and the shared-string
// table of an .xls workbook. A text costs its bytes and one offset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velorin::workbook {

class TextPool {
public:
    std::size_t size() const { return ends_.size(); }
    std::string_view at(std::size_t i) const {
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(blob_).substr(from, ends_[i] - from);
    }
    // Appends `s`; returns its index.
    std::size_t add(std::string_view s) {
        blob_ += s;
        ends_.push_back(blob_.size());
        return ends_.size() - 1;
    }
    // Bytes of memory taken.
    std::size_t memoryBytes() const { return blob_.capacity() + ends_.capacity() * sizeof(std::size_t); }
    void shrinkToFit() {
        blob_.shrink_to_fit();
        ends_.shrink_to_fit();
    }

private:
    std::string blob_;
    std::vector<std::size_t> ends_;  // end of text i in blob_
};

}  // namespace velorin::workbook
