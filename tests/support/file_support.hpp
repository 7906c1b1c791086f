// Whole files as bytes, for the tests that write a file and compare what lies on disk, and the
// session files the tests read back: their data rows and fields.
#pragma once

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace romika::testing {

using tools::TempDir;

// The file's bytes; a file that cannot be opened fails the test rather than reading as empty.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

inline std::filesystem::path csv_of(const TempDir& dir) {
    return dir / "session_logs" / "orvel_73_romika_sessions.csv";
}

// Data rows of a session file (the header excluded), each without its CR LF; none when there
// is no file.
inline std::vector<std::string> csv_rows(const std::filesystem::path& path) {
    std::vector<std::string> rows;
    if (!std::filesystem::exists(path)) {
        return rows;
    }
    std::istringstream text(read_file(path));
    std::string line;
    bool header = true;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (header) {
            header = false;
            continue;
        }
        rows.push_back(line);
    }
    return rows;
}

inline std::vector<std::string> split_fields(const std::string& row) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(row);
    while (std::getline(in, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

} // namespace romika::testing
