// The session files the tests read back: the whole text, the data rows and their fields.
#pragma once

#include "temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace romika::testing {

using tools::TempDir;

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::filesystem::path csv_of(const TempDir& dir) {
    return dir / "session_logs" / "orvel_73_romika_sessions.csv";
}

// Data rows of a session file (the header excluded), each without its CR LF.
inline std::vector<std::string> csv_rows(const std::filesystem::path& path) {
    std::vector<std::string> rows;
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
