// Getting at the BIFF record stream of an .xls file: the "Workbook" (BIFF8) or
// "Book" (BIFF5) stream of an OLE2 compound file, or the whole file when it is
// a bare BIFF stream (as older Excel versions and some tools write).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/workbook/base/workbook_file.h"

namespace velorin::workbook::xls {

// The first eight bytes of every OLE2 compound file.
inline constexpr std::array<std::uint8_t, 8> kOle2Signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// What an encrypted workbook gives, whether a FILEPASS record or an encrypted
// package (a password-protected .xlsx is a compound file) says so.
inline constexpr std::string_view kEncryptedWorkbook =
    "the workbook is encrypted with a password, which is not supported";

// True when `head` (a file's first bytes) starts a compound file.
bool isCompoundFile(std::span<const std::uint8_t> head);
// True when `head` starts a compound file or a bare BIFF stream: the files
// the .xls reader takes.
bool looksLikeXls(std::span<const std::uint8_t> head);

// Loads the stream into memory. Throws WorkbookError (message starting with
// the file's name) when the file is no compound file or BIFF stream, is
// damaged, holds no workbook stream or is an encrypted package.
std::vector<std::uint8_t> loadWorkbookStream(const WorkbookFile& file);

}  // namespace velorin::workbook::xls
