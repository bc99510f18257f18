#include "standins/common/CallLog.h"

#include "standins/common/StandinEnv.h"
#include "standins/common/StandinFiles.h"

#include "foundation/FileUtil.h"

void AppendCallLog(const wchar_t* logVariable, const std::vector<std::string>& fields) noexcept {
    try {
        const std::wstring path = GetEnvText(logVariable);
        if (path.empty())
            return;
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                line += '\t';
            line += EscapeField(fields[i]);
        }
        line += "\r\n";
        // The lock covers only the write. When it cannot be held, the line is dropped instead of
        // being written without it.
        const StandinFileLock lock;
        if (lock.held())
            (void)AppendToFile(path, line);
    } catch (...) {
        // A log line that cannot be built is dropped; the call itself goes on.
    }
}

std::vector<std::vector<std::string>> ReadCallLog(const std::wstring& path) {
    std::string text;
    {
        const StandinFileLock lock;
        text = ReadFileToString(path);
    }
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    // A last line without CR LF is still read. An empty file gives no lines, and a blank line
    // between two CR LFs gives one empty field.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> fields;
        size_t fieldStart = start;
        for (;;) {
            const size_t tab = text.find('\t', fieldStart);
            if (tab == std::string::npos || tab >= end) {
                fields.push_back(UnescapeField(text.substr(fieldStart, end - fieldStart)));
                break;
            }
            fields.push_back(UnescapeField(text.substr(fieldStart, tab - fieldStart)));
            fieldStart = tab + 1;
        }
        lines.push_back(std::move(fields));
        // This steps over the CR LF. After a last line without one, start passes the text's size
        // and the loop ends.
        start = end + 2;
    }
    return lines;
}
