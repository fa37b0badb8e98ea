// Internal: the format-specific halves of the reader and the container check that picks one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "talvex/workbook/reader.hpp"

namespace talvex::workbook {

enum class SourceFormat { Unknown, Xlsx, Ods, Xls, Csv };

struct ContainerCheck {
    SourceFormat format = SourceFormat::Unknown;
    ReadError error = ReadError::None;
    std::string detail;
};

// Looks at the bytes only (zip central directory, compound-file header); csvName says whether the
// file's name ends in .csv, the only way to tell a CSV text from any other text.
ContainerCheck checkContainer(std::string_view bytes, bool csvName, const ReadLimits& limits);

ReadResult loadWithOrcus(std::string_view bytes, SourceFormat format, const ReadLimits& limits);
ReadResult loadXls(const std::string& path, std::string_view bytes, const ReadLimits& limits);

// What the child of loadInChild may take. A hostile file can make a library ask for gigabytes or spin;
// these keep that to the child. memoryBytes is address space on top of what the process already maps
// (the sanitizers' shadow, in those builds): the largest real .xls measured (40 MB, 65 536 rows by 16
// columns) takes 330 MiB on top and 2.3 s of CPU; docs/workbook.md has the figures. cpuTime also ends
// a child whose parent died without killing it.
struct ChildLimits {
    std::chrono::milliseconds wallTime = std::chrono::seconds(30);
    std::chrono::seconds cpuTime = std::chrono::seconds(20);
    std::uint64_t memoryBytes = 1024ull << 20;
};

// Runs load in a child process and returns what it read. A child that crashes, aborts or runs past
// a time limit gives ReadError::Damaged; one that runs out of its memory gives ReadError::TooLarge.
ReadResult loadInChild(const std::function<ReadResult()>& load, const ChildLimits& limits = {});

}  // namespace talvex::workbook
